// PNG decoding over libpng's own API: its warnings lose nothing, its errors refuse.
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

#include "core/result.h"
#include "imageio/colour_profile.h"

namespace ordelux {

// Decodes a whole PNG file held in memory (its structure walked beforehand) into RGB32, or
// ARGB32 when it has transparency, in sRGB: through its iCCP profile, or where it has none its
// cHRM and gAMA (an sRGB chunk, or none of them, leaves the samples as they are). 16-bit
// channels are rounded to 8 bits, after their colours were converted. Nothing of libpng
// reaches the terminal: a warning (an odd colour profile, a bad checksum of a text chunk,
// a chunk twice) loads, an error refuses with the reason in the user's words, and so does any
// zlib error in the image data, even one libpng lets pass as a warning.
// A picture (and its deeper samples) that would take more than `memoryCeiling` bytes (0: no
// ceiling) is refused for want of memory before it is taken.
Result<SrgbPicture> decodePng(const QByteArray& data, std::int64_t memoryCeiling = 0);

}  // namespace ordelux
