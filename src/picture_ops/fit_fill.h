// Scaling that keeps the aspect ratio: fit the whole picture inside the frame, or fill it.
#pragma once

#include <QImage>
#include <QSize>

#include "picture_ops/resample.h"

namespace ordelux {

// The picture's size scaled by min(frame / picture) on both axes: it fits inside the frame and
// touches it on at least one axis. Each side is rounded to the nearest dot, at least 1.
QSize fitSize(QSize picture, QSize frame);
// The same with max(frame / picture): the picture covers the frame, overhanging on one axis.
QSize fillSize(QSize picture, QSize frame);

// The picture scaled to fitSize or fillSize of the frame. `fullSize`, when valid, is the size the
// geometry is computed from: that of the whole picture, when `picture` is a copy shrunk while it
// was decoded. Null when the memory for the scaled copy is not there.
QImage fittedPicture(const QImage& picture, QSize frame, QSize fullSize = QSize(),
                     int threads = allCores());
QImage filledPicture(const QImage& picture, QSize frame, QSize fullSize = QSize(),
                     int threads = allCores());

// Whether a picture scaled to this size holds no more dots than the largest picture that loads;
// a thin picture filling a wide frame can otherwise ask for many gigabytes.
bool scaledSizeAllowed(QSize size);

}  // namespace ordelux
