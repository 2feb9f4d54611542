// WebP files: Qt's plugin (libwebp) at the quality asked for.
#include "imageio/encoders/webp_encoder.h"

#include "imageio/encoders/qt_image_writer.h"

namespace ordelux {

Failure encodeWebP(const QImage& opaque, QIODevice& device, const EncodeSettings& settings) {
    return encodeWithQtWriter(opaque, device, "webp", settings);
}

}  // namespace ordelux
