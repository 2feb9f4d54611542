// The one scaling of pictures: a separable Lanczos-3 resampler for stretch, fit and fill.
#pragma once

#include <QImage>
#include <QSize>

namespace ordelux {

// The picture scaled to exactly `size` (at least 1 x 1). Each axis is filtered on its own with
// Lanczos-3, its support widened by the reduction factor when reducing, so that what is dropped
// is averaged rather than aliased. An axis of unchanged length is copied untouched: a picture of
// the same size comes back pixel for pixel. The result is RGB32 (ARGB32 pictures keep their
// format); work is split over up to scalingThreads() threads.
QImage resampled(const QImage& picture, QSize size);

// The threads one scaling may use: the number of cores unless lowered, as the command line does
// while several pictures are scaled at once. At least 1.
void setScalingThreads(int threads);
int scalingThreads();

}  // namespace ordelux
