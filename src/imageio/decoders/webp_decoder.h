// WebP decoding over libwebp: still pictures and the first frame of an animation.
#pragma once

#include <QByteArray>
#include <QImage>

#include "core/result.h"
#include "imageio/colour_profile.h"

namespace ordelux {

// Decodes a whole WebP file held in memory into RGB32 (ARGB32 when it has transparency), in
// sRGB through its ICCP profile.
// A file that ends before its data does, or whose container says it is longer, is cut short.
Result<SrgbPicture> decodeWebP(const QByteArray& data);

}  // namespace ordelux
