// WebP: its signature, the size its bitstream's header declares, and the decode through libwebp.
#include "imageio/formats/webp_format.h"

#include "imageio/decoders/webp_decoder.h"

namespace ordelux {

namespace {

bool detectWebP(const QByteArray& d) {
    return d.size() >= 16 && d.startsWith("RIFF") && d.mid(8, 4) == "WEBP";
}

void readWebPHeader(QIODevice&, const QByteArray& start, PictureHeader& header) {
    header.loadBytesPerPixel = 8;
    if (const QSize size = webpDeclaredSize(start); !size.isEmpty()) header.size = size;
}

Result<QImage> loadWebP(const QByteArray& data, const PictureLoadOptions& options) {
    return withColourWarning(decodeWebP(data, options.memoryCeiling), options);
}

}  // namespace

const FormatHandler kWebPHandler{PictureFormat::WebP, detectWebP, readWebPHeader, loadWebP};

}  // namespace ordelux
