// HEIC, HEIF and AVIF: the brand in the 'ftyp' box, the primary image's size from libheif, and
// the decode through libheif.
#include "imageio/formats/heif_format.h"

#include "imageio/decoders/heif_decoder.h"

namespace ordelux {

namespace {

// libheif finds the primary image only in the whole file (its boxes are checked against the
// file's length), and such files are a few megabytes: the header is read from all of it.
constexpr qint64 kMaxHeaderRead = qint64(256) << 20;

// At the peak of a load: libheif's YCbCr planes and its interleaved RGB, and our picture;
// deeper samples take twice as much, and their 16-bit words on top.
void readHeifHeader(QIODevice& file, const QByteArray&, PictureHeader& header) {
    if (file.size() > kMaxHeaderRead || !file.seek(0)) return;
    const HeifDeclared declared = readHeifDeclared(file.readAll());
    header.size = declared.size;
    header.loadBytesPerPixel = declared.deep ? 24 : 12;
}

Result<QImage> loadHeif(const QByteArray& data, const PictureLoadOptions& options) {
    return withColourWarning(decodeHeif(data, options.memoryCeiling), options);
}

}  // namespace

const FormatHandler kHeifHandler{PictureFormat::Heif, isHeifFile, readHeifHeader, loadHeif};

}  // namespace ordelux
