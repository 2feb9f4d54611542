// GIF: its signature, the declared size, whether the first image is there to its last block,
// and its decode.
#include "imageio/formats/gif_format.h"

#include <algorithm>

#include "imageio/decoders/gif_decoder.h"
#include "imageio/formats/picture_structure.h"

namespace ordelux {

namespace {

// Skips a chain of data sub-blocks at p, counting their bytes; false when the file ends in it.
bool skipSubBlocks(const QByteArray& d, qsizetype& p, std::int64_t& bytes) {
    for (;;) {
        if (p >= d.size()) return false;
        const int length = std::uint8_t(d[p]);
        p += 1 + length;
        bytes += length;
        if (length == 0) return p <= d.size();
    }
}

DeclaredPicture examineGif(const QByteArray& d) {
    DeclaredPicture declared;
    if (d.size() < 13) {
        declared.completeness = Completeness::CutShort;
        return declared;
    }
    declared.width = le16(d, 6);
    declared.height = le16(d, 8);
    qsizetype p = 13;
    const int screenFlags = std::uint8_t(d[10]);
    if (screenFlags & 0x80) p += 3 * (qsizetype(1) << ((screenFlags & 7) + 1));
    for (;;) {
        if (p >= d.size()) {
            declared.completeness = Completeness::CutShort;
            return declared;
        }
        const int block = std::uint8_t(d[p]);
        std::int64_t ignored = 0;
        if (block == 0x21) {  // extension: label, then sub-blocks
            p += 2;
            if (!skipSubBlocks(d, p, ignored)) {
                declared.completeness = Completeness::CutShort;
                return declared;
            }
            continue;
        }
        if (block != 0x2C) {
            // A trailer before any image, or bytes that are no GIF block at all.
            declared.completeness = Completeness::NotPicture;
            return declared;
        }
        if (p + 11 > d.size()) {
            declared.completeness = Completeness::CutShort;
            return declared;
        }
        const std::int64_t frameWidth = le16(d, p + 5);
        const std::int64_t frameHeight = le16(d, p + 7);
        // A frame reaching past the logical screen widens the screen, as Qt's reader did.
        declared.width = std::max<std::int64_t>(declared.width, le16(d, p + 1) + frameWidth);
        declared.height = std::max<std::int64_t>(declared.height, le16(d, p + 3) + frameHeight);
        if (declared.width == 0 || declared.height == 0 || frameWidth == 0 || frameHeight == 0) {
            declared.completeness = Completeness::Damaged;
            return declared;
        }
        const int imageFlags = std::uint8_t(d[p + 9]);
        p += 10;
        if (imageFlags & 0x80) p += 3 * (qsizetype(1) << ((imageFlags & 7) + 1));
        if (p >= d.size()) {
            declared.completeness = Completeness::CutShort;
            return declared;
        }
        const int minimumCodeSize = std::uint8_t(d[p]);
        p += 1;
        std::int64_t codeBytes = 0;
        if (minimumCodeSize < 1 || minimumCodeSize > 11) {
            declared.completeness = Completeness::Damaged;
        } else if (!skipSubBlocks(d, p, codeBytes)) {
            declared.completeness = Completeness::CutShort;
        } else {
            // Each code takes more than the minimum size in bits and stands for at most 4096
            // pixels: fewer codes than that cannot fill the image, whatever its header says.
            const std::int64_t codes = codeBytes * 8 / (minimumCodeSize + 1);
            if (codes * 4096 < frameWidth * frameHeight)
                declared.completeness = Completeness::CutShort;
        }
        return declared;
    }
}

bool detectGif(const QByteArray& d) { return d.startsWith("GIF87a") || d.startsWith("GIF89a"); }

// The logical screen widened to hold the first frame, as the loader widens it, found by walking
// the blocks before that frame; the frame is decoded straight to four bytes a pixel.
void readGifHeader(QIODevice& file, const QByteArray& start, PictureHeader& header) {
    header.loadBytesPerPixel = 4;
    if (start.size() < 13) return;
    int width = int(le16(start, 6));
    int height = int(le16(start, 8));
    header.size = QSize(width, height);
    const int screenFlags = std::uint8_t(start[10]);
    ByteCursor cursor(file, 13);
    if (screenFlags & 0x80) cursor.skip(3 * (qint64(1) << ((screenFlags & 7) + 1)));
    for (;;) {
        const int block = cursor.next();
        if (block == 0x21) {  // extension: label, then sub-blocks
            cursor.next();
            for (int length = cursor.next(); length > 0; length = cursor.next())
                cursor.skip(length);
            continue;
        }
        if (block != 0x2C) return;  // the end, or no GIF block: no frame to widen it
        int field[4];
        for (int& value : field) {
            const int low = cursor.next();
            const int high = cursor.next();
            if (low < 0 || high < 0) return;
            value = low | high << 8;
        }
        width = std::max(width, field[0] + field[2]);
        height = std::max(height, field[1] + field[3]);
        header.size = QSize(width, height);
        return;
    }
}

Result<QImage> loadGif(const QByteArray& data, const PictureLoadOptions& options) {
    const DeclaredPicture declared = examineGif(data);
    if (const Failure refusal = refusalOf(declared); refusal.failed())
        return Result<QImage>::failure(refusal);
    return decodeGif(data, QSize(int(declared.width), int(declared.height)),
                     options.memoryCeiling);
}

}  // namespace

const FormatHandler kGifHandler{PictureFormat::Gif, detectGif, readGifHeader, loadGif};

}  // namespace ordelux
