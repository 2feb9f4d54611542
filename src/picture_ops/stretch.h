// Stretch to the target size: the whole picture scaled to the frame, aspect not kept.
#pragma once

#include <QImage>
#include <QSize>

#include "picture_ops/resample.h"

namespace ordelux {

// The picture scaled to `frame` by the Lanczos resampler (a picture already at that size comes
// back pixel for pixel). Null when the memory for the scaled copy is not there.
QImage stretchedPicture(const QImage& picture, QSize frame, int threads = allCores());

}  // namespace ordelux
