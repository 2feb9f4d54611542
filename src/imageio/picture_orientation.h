// A camera's EXIF: the orientation read from its tag and applied to the decoded picture, and the
// colour space its Exif directory marks.
#pragma once

#include <QImage>
#include <cstddef>

#include "core/result.h"

namespace ordelux {

// What an EXIF block says that the load uses.
struct ExifFacts {
    int orientation = 1;  // 1 to 8; 1, upright, when none is named or it cannot be read
    // Marked Adobe RGB (1998) the way cameras do it without a profile: ColorSpace
    // "uncalibrated" (0xFFFF) and the interoperability index "R03" (DCF's Adobe RGB option).
    bool adobeRgb = false;
};

// Reads an EXIF block (a TIFF structure, "Exif\0\0" before it or not): the Orientation of its
// first directory, a SHORT or a LONG, and the colour space of its Exif and interoperability
// directories. Only that fixed chain of directories is followed, each at most once, and every
// read is bounds-checked: a cut-short or self-pointing block yields what it held before the
// damage, or nothing.
ExifFacts readExif(const unsigned char* data, std::size_t size);

// The picture turned upright; the turn needs a second picture's memory, and says so when that
// memory is not there.
Result<QImage> applyOrientation(QImage picture, int orientation);

}  // namespace ordelux
