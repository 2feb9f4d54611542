// TIFF: its byte-order mark, the first page's size and orientation from libtiff, and the decode
// through libtiff.
#include "imageio/formats/tiff_format.h"

#include "core/saturating.h"
#include "imageio/decoders/tiff_decoder.h"

namespace ordelux {

namespace {

// Eight-bit samples are laid in the picture itself; 16-bit ones take eight bytes more; turning
// it upright takes a second picture. The strips, tiles and rows libtiff decodes into come
// beside the picture, however large its tags declare them.
void readTiffHeader(QIODevice& file, const QByteArray&, PictureHeader& header) {
    const TiffDeclared declared = readTiffDeclared(file);
    header.size = declared.size;
    header.orientation = declared.orientation;
    const bool deep = declared.bitsPerSample > 8;
    header.loadBytesPerPixel = deep ? 16 : 8;
    if (!declared.size.isValid()) return;
    const std::int64_t words =
        deep ? saturatingMul(std::int64_t(declared.size.width()) * declared.size.height(), 8) : 0;
    header.unscaledLoadBytes = saturatingAdd(declared.bufferBytes, words);
}

Result<QImage> loadTiff(const QByteArray& data, const PictureLoadOptions& options) {
    return withColourWarning(decodeTiff(data, options.memoryCeiling), options);
}

}  // namespace

const FormatHandler kTiffHandler{PictureFormat::Tiff, isTiffFile, readTiffHeader, loadTiff};

}  // namespace ordelux
