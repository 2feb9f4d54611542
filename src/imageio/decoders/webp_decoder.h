// WebP decoding over libwebp: still pictures and the first frame of an animation.
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

#include "core/result.h"
#include "imageio/colour_profile.h"

namespace ordelux {

// Decodes a whole WebP file held in memory into RGB32 (ARGB32 when it has transparency), in
// sRGB through its ICCP profile.
// A file that ends before its data does, or whose container says it is longer, is cut short.
// A picture that would take more than `memoryCeiling` bytes (0: no ceiling) is refused for want
// of memory before it is taken.
Result<SrgbPicture> decodeWebP(const QByteArray& data, std::int64_t memoryCeiling = 0);

// The size a WebP file's first few dozen bytes declare (the extended header's canvas, or the
// bitstream's own header); an empty size when they declare none.
QSize webpDeclaredSize(const QByteArray& start);

}  // namespace ordelux
