// Writing through QImageWriter: the resolution set on the picture, the plugin's message kept.
#include "imageio/encoders/qt_image_writer.h"

#include <QImageWriter>

#include "imageio/picture_errors.h"

namespace ordelux {

Failure encodeWithQtWriter(const QImage& opaque, QIODevice& device, const char* format,
                           const EncodeSettings& settings) {
    QImage tagged = opaque;
    // Set on a picture whose pixels are shared, a resolution copies all of them: only when needed.
    if (settings.dotsPerMeter > 0 && (tagged.dotsPerMeterX() != settings.dotsPerMeter ||
                                      tagged.dotsPerMeterY() != settings.dotsPerMeter)) {
        tagged.setDotsPerMeterX(settings.dotsPerMeter);
        tagged.setDotsPerMeterY(settings.dotsPerMeter);
    }
    QImageWriter writer(&device, format);
    if (settings.quality >= 0) writer.setQuality(settings.quality);
    if (writer.write(tagged)) return {};
    Failure failure(SaveError::Encoder);
    failure.detail = writer.errorString();
    return failure;
}

}  // namespace ordelux
