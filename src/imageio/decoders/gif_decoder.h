// GIF decoding over giflib: the first frame on its logical screen.
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

#include "core/result.h"

namespace ordelux {

// Decodes the first frame of a whole GIF file held in memory (its structure walked beforehand)
// into an RGB32 picture of `screen` (the logical screen, widened to hold the frame): the frame
// at its place, interlaced or not, in its local palette or else the global one; transparent
// pixels and the screen around the frame black, as transparency is shown over black, and so
// are indices past the palette's end. Any error giflib reports (a broken LZW code, data that
// ends inside the frame) refuses the picture, and so does a screen of more bytes than
// `memoryCeiling` (0: no ceiling), for want of memory, before its memory is taken.
Result<QImage> decodeGif(const QByteArray& data, QSize screen, std::int64_t memoryCeiling = 0);

}  // namespace ordelux
