// JPEG files, through Qt's image format plugin.
#pragma once

#include "imageio/encoders/encoder.h"

namespace ordelux {

Failure encodeJpeg(const QImage& opaque, QIODevice& device, const EncodeSettings& settings);

}  // namespace ordelux
