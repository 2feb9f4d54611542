// A camera's EXIF orientation: read from the tag, applied to the decoded picture.
#pragma once

#include <QImage>
#include <cstddef>

#include "core/result.h"

namespace ordelux {

// The orientation (1 to 8) an EXIF block (a TIFF structure, "Exif\0\0" before it or not) names,
// its tag a SHORT or a LONG; 1, upright,
// when it names none or cannot be read.
int exifOrientation(const unsigned char* data, std::size_t size);

// The picture turned upright; the turn needs a second picture's memory, and says so when that
// memory is not there.
Result<QImage> applyOrientation(QImage picture, int orientation);

}  // namespace ordelux
