// JPEG files: Qt's plugin (libjpeg) at the quality asked for.
#include "imageio/encoders/jpeg_encoder.h"

#include "imageio/encoders/qt_image_writer.h"

namespace ordelux {

Failure encodeJpeg(const QImage& opaque, QIODevice& device, const EncodeSettings& settings) {
    return encodeWithQtWriter(opaque, device, "jpeg", settings);
}

}  // namespace ordelux
