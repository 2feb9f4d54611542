// TIFF: its byte-order mark, the first page's size and orientation from libtiff, and the decode
// through libtiff.
#include "imageio/formats/tiff_format.h"

#include "imageio/decoders/tiff_decoder.h"

namespace ordelux {

namespace {

// Eight-bit samples are laid in the picture itself; 16-bit ones take eight bytes more; turning
// it upright takes a second picture.
void readTiffHeader(QIODevice& file, const QByteArray&, PictureHeader& header) {
    const TiffDeclared declared = readTiffDeclared(file);
    header.size = declared.size;
    header.orientation = declared.orientation;
    header.loadBytesPerPixel = declared.bitsPerSample > 8 ? 16 : 8;
}

Result<QImage> loadTiff(const QByteArray& data, const PictureLoadOptions& options) {
    return withColourWarning(decodeTiff(data), options);
}

}  // namespace

const FormatHandler kTiffHandler{PictureFormat::Tiff, isTiffFile, readTiffHeader, loadTiff};

}  // namespace ordelux
