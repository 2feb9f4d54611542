// The ways a picture is scaled to the frame, and the size each gives.
#pragma once

#include <QImage>
#include <QSize>

#include "picture_ops/resample.h"

namespace ordelux {

enum class Scaling { None, Stretch, Fit, Fill };

// The size a picture of size `picture` is scaled to for a frame of `frame`: the frame when
// stretched, fitSize or fillSize; invalid without scaling.
QSize scaledSize(Scaling scaling, QSize picture, QSize frame);

// The picture scaled that way (`fullSize`, when valid, is the size of the whole picture of which
// `picture` is a copy shrunk while it was decoded: the geometry is computed from it). The
// picture itself without scaling; null when the memory for the scaled copy is not there.
QImage scaledPicture(const QImage& picture, Scaling scaling, QSize frame, QSize fullSize = QSize(),
                     int threads = allCores());

}  // namespace ordelux
