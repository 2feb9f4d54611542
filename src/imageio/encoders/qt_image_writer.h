// The formats Qt's image format plugins write for us: one way through QImageWriter for each.
#pragma once

#include "imageio/encoders/encoder.h"

namespace ordelux {

// The picture in the plugin's format (a name QImageWriter knows), with the resolution and the
// quality of the settings; the plugin's own message when it fails.
Failure encodeWithQtWriter(const QImage& opaque, QIODevice& device, const char* format,
                           const EncodeSettings& settings);

}  // namespace ordelux
