// JPEG files, written over libjpeg-turbo as Qt's image format plugin writes them.
#pragma once

#include "imageio/encoders/encoder.h"

namespace ordelux {

// The bytes Qt's plugin writes for the picture at the settings' quality (Qt's 75 when none is
// given) and resolution; a write the device refuses fails as SaveError::Io.
Failure encodeJpeg(const QImage& opaque, QIODevice& device, const EncodeSettings& settings);

}  // namespace ordelux
