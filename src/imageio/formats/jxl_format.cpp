// JPEG XL: its signature, the size from the header libjxl reads, and the decode through libjxl.
#include "imageio/formats/jxl_format.h"

#include "imageio/decoders/jxl_decoder.h"

namespace ordelux {

namespace {

// The header lies in the first bytes of a codestream; a container may put other boxes first.
constexpr qint64 kHeaderRead = qint64(1) << 20;
constexpr qint64 kMaxWholeRead = qint64(256) << 20;

// libjxl keeps floating-point planes of the picture while it decodes (12 bytes a pixel for
// colour), beside the samples and our picture.
void readJxlHeader(QIODevice& file, const QByteArray&, PictureHeader& header) {
    header.loadBytesPerPixel = 24;
    if (!file.seek(0)) return;
    // Already upright: nothing is left for the loader to turn.
    header.size = readJxlSize(file.read(kHeaderRead));
    // Boxes before the codestream longer than that (a large Exif or XML box) hide it: the whole
    // file then, up to the length of files a header is read whole for, so that no such file is
    // weighed at nothing.
    if (!header.size.isValid() && file.size() > kHeaderRead && file.size() <= kMaxWholeRead &&
        file.seek(0))
        header.size = readJxlSize(file.readAll());
}

Result<QImage> loadJxl(const QByteArray& data, const PictureLoadOptions& options) {
    return withColourWarning(decodeJxl(data, options.memoryCeiling), options);
}

}  // namespace

const FormatHandler kJxlHandler{PictureFormat::Jxl, isJxlFile, readJxlHeader, loadJxl};

}  // namespace ordelux
