// The one scaling of pictures: a separable Lanczos-3 resampler for stretch, fit and fill.
#pragma once

#include <QImage>
#include <QSize>

namespace ordelux {

// The processors this process may use (usableCpus(): its affinity mask and CPU quota), at least
// 1: the threads one picture's work may use when it is the only one at work. A batch of several
// gives each a share instead.
int allCores();

// The picture scaled to exactly `size` (at least 1 x 1). Each axis is filtered on its own with
// Lanczos-3, its support widened by the reduction factor when reducing, so that what is dropped
// is averaged rather than aliased. An axis of unchanged length is copied untouched: a picture of
// the same size comes back pixel for pixel. The result is RGB32 (ARGB32 pictures keep their
// format); work is split over up to `threads` threads (at least 1).
QImage resampled(const QImage& picture, QSize size, int threads = allCores());

}  // namespace ordelux
