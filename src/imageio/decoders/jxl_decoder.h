// JPEG XL over libjxl: the first frame, as the file means it to be shown.
#pragma once

#include <QByteArray>
#include <QSize>
#include <cstdint>

#include "core/result.h"
#include "imageio/colour_profile.h"

namespace ordelux {

// Whether the bytes open a JPEG XL codestream or its container.
bool isJxlFile(const QByteArray& data);

// The size a JPEG XL file declares, as shown (its orientation applied), from as much of its
// start as is given; invalid when that does not reach the header.
QSize readJxlSize(const QByteArray& start);

// Decodes a whole JPEG XL file held in memory, its orientation applied, into sRGB through its
// colour encoding; samples of more than 8 bits (and floating-point ones) are converted before
// they are narrowed. An animation gives its first frame. Refuses a file cut short or damaged, a
// picture beyond the size limits (before its memory is taken) and one that cannot be had in
// memory, in the user's words.
// A picture whose samples would take more than `memoryCeiling` bytes (0: no ceiling) is
// refused for want of memory before they are taken.
Result<SrgbPicture> decodeJxl(const QByteArray& data, std::int64_t memoryCeiling = 0);

}  // namespace ordelux
