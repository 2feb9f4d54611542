// PNG: its signature, the declared size, whether the chunks run whole to the end chunk, and its
// decode through libpng.
#include "imageio/formats/png_format.h"

#include "imageio/decoders/png_decoder.h"
#include "imageio/formats/picture_structure.h"
#include "imageio/picture_limits.h"

namespace ordelux {

namespace {

DeclaredPicture examinePng(const QByteArray& d) {
    DeclaredPicture declared;
    qsizetype p = 8;
    std::int64_t compressedBytes = 0;
    std::int64_t rowBytes = 0;
    bool first = true;
    for (;;) {
        if (p + 8 > d.size()) {
            declared.completeness = Completeness::CutShort;
            return declared;
        }
        const std::uint32_t length = be32(d, p);
        const QByteArray type = d.mid(p + 4, 4);
        if (length > 0x7FFFFFFFu || (first && (type != "IHDR" || length < 13))) {
            declared.completeness = Completeness::Damaged;
            return declared;
        }
        if (p + 12 + qsizetype(length) > d.size()) {
            declared.completeness = Completeness::CutShort;
            return declared;
        }
        if (first) {
            declared.width = be32(d, p + 8);
            declared.height = be32(d, p + 12);
            const int depth = std::uint8_t(d[p + 16]);
            const int colourType = std::uint8_t(d[p + 17]);
            const int channels = colourType == 2   ? 3
                                 : colourType == 4 ? 2
                                 : colourType == 6 ? 4
                                                   : 1;
            if (declared.width == 0 || declared.height == 0) {
                declared.completeness = Completeness::Damaged;
                return declared;
            }
            // Beyond the limits the size alone refuses it; no need to weigh its data.
            if (!pictureSizeAllowed(declared.width, declared.height)) return declared;
            rowBytes = (declared.width * channels * depth + 7) / 8 + 1;
            first = false;
        } else if (type == "IDAT") {
            compressedBytes += length;
        } else if (type == "IEND") {
            // Deflate packs at most 1032 bytes into one: less data cannot fill the picture.
            if (compressedBytes * 1032 + 1032 < rowBytes * declared.height)
                declared.completeness = Completeness::CutShort;
            return declared;
        }
        p += 12 + qsizetype(length);
    }
}

bool detectPng(const QByteArray& d) { return d.startsWith("\x89PNG\r\n\x1a\n"); }

// A PNG of any depth is decoded straight to four bytes a pixel and made opaque in place; one of
// 16 bits whose colours are converted takes eight bytes more for its samples first.
void readPngHeader(QIODevice&, const QByteArray& start, PictureHeader& header) {
    header.loadBytesPerPixel = start.size() > 24 && std::uint8_t(start[24]) == 16 ? 12 : 4;
    if (start.size() >= 24)
        header.size = QSize(int(std::min<std::uint32_t>(be32(start, 16), INT32_MAX)),
                            int(std::min<std::uint32_t>(be32(start, 20), INT32_MAX)));
}

Result<QImage> loadPng(const QByteArray& data, const PictureLoadOptions& options) {
    const DeclaredPicture declared = examinePng(data);
    if (const Failure refusal = refusalOf(declared); refusal.failed())
        return Result<QImage>::failure(refusal);
    return withColourWarning(decodePng(data, options.memoryCeiling), options);
}

}  // namespace

const FormatHandler kPngHandler{PictureFormat::Png, detectPng, readPngHeader, loadPng};

}  // namespace ordelux
