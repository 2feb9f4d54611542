// WebP: its signature, the size its bitstream's header declares, and the decode through libwebp.
#include "imageio/formats/webp_format.h"

#include <webp/decode.h>

#include "imageio/decoders/webp_decoder.h"

namespace ordelux {

namespace {

bool detectWebP(const QByteArray& d) {
    return d.size() >= 16 && d.startsWith("RIFF") && d.mid(8, 4) == "WEBP";
}

// libwebp reads the size from the first few dozen bytes (the extended header's canvas, or the
// bitstream's own header).
void readWebPHeader(QIODevice&, const QByteArray& start, PictureHeader& header) {
    header.loadBytesPerPixel = 8;
    int width = 0;
    int height = 0;
    if (WebPGetInfo(reinterpret_cast<const std::uint8_t*>(start.constData()),
                    std::size_t(start.size()), &width, &height))
        header.size = QSize(width, height);
}

Result<QImage> loadWebP(const QByteArray& data, const PictureLoadOptions& options) {
    return withColourWarning(decodeWebP(data, options.memoryCeiling), options);
}

}  // namespace

const FormatHandler kWebPHandler{PictureFormat::WebP, detectWebP, readWebPHeader, loadWebP};

}  // namespace ordelux
