// Scaling that keeps the aspect ratio.
#include "picture_ops/fit_fill.h"

#include <algorithm>
#include <cmath>

#include "imageio/picture_limits.h"

namespace ordelux {

namespace {

// `scale` must be one of the two frame / picture quotients, computed by the same expression as
// below, or the exact comparisons fail to match.
QSize scaledBy(QSize picture, QSize frame, double scale) {
    // The side that decides the scale gets exactly the frame's length, free of rounding.
    const auto side = [scale](int length) {
        const double scaled = std::round(double(length) * scale);
        // Capped at 2^30 before the cast, since a double beyond int's range has no defined
        // conversion; a side rounding to 0 becomes 1.
        return std::max(1, int(std::min(scaled, double(1 << 30))));
    };
    QSize result(side(picture.width()), side(picture.height()));
    if (double(frame.width()) / picture.width() == scale) result.setWidth(frame.width());
    if (double(frame.height()) / picture.height() == scale) result.setHeight(frame.height());
    return result;
}

}  // namespace

// 3000 x 2000 in 1920 x 1080 gives quotients 0.64 and 0.54; the smaller yields 1620 x 1080, while
// fillSize takes 0.64 and yields 1920 x 1280.
QSize fitSize(QSize picture, QSize frame) {
    const double scale = std::min(double(frame.width()) / picture.width(),
                                  double(frame.height()) / picture.height());
    return scaledBy(picture, frame, scale);
}

QSize fillSize(QSize picture, QSize frame) {
    const double scale = std::max(double(frame.width()) / picture.width(),
                                  double(frame.height()) / picture.height());
    return scaledBy(picture, frame, scale);
}

// A default QSize is invalid, so the picture's own size then sets the geometry.
QImage fittedPicture(const QImage& picture, QSize frame, QSize fullSize, int threads) {
    return resampled(picture, fitSize(fullSize.isValid() ? fullSize : picture.size(), frame),
                     threads);
}

QImage filledPicture(const QImage& picture, QSize frame, QSize fullSize, int threads) {
    return resampled(picture, fillSize(fullSize.isValid() ? fullSize : picture.size(), frame),
                     threads);
}

bool scaledSizeAllowed(QSize size) {
    // The area is limited, not each side; 64 bits hold even 2^30 x 2^30.
    return std::int64_t(size.width()) * size.height() <=
           std::int64_t(kMaxPictureSide) * kMaxPictureSide;
}

}  // namespace ordelux
