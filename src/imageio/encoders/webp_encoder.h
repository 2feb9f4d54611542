// WebP files, through Qt's image format plugin (lossless at quality 100).
#pragma once

#include "imageio/encoders/encoder.h"

namespace ordelux {

Failure encodeWebP(const QImage& opaque, QIODevice& device, const EncodeSettings& settings);

}  // namespace ordelux
