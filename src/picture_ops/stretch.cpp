// Stretch to the target size.
#include "picture_ops/stretch.h"

namespace ordelux {

QImage stretchedPicture(const QImage& picture, QSize frame, int threads) {
    return resampled(picture, frame, threads);
}

}  // namespace ordelux
