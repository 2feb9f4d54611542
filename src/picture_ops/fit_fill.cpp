// Scaling that keeps the aspect ratio.
#include "picture_ops/fit_fill.h"

#include <algorithm>
#include <cmath>

#include "imageio/picture_limits.h"
#include "picture_ops/resample.h"

namespace ordelux {

namespace {

QSize scaledBy(QSize picture, QSize frame, double scale) {
    // The side that decides the scale gets exactly the frame's length, free of rounding.
    const auto side = [scale](int length) {
        const double scaled = std::round(double(length) * scale);
        return std::max(1, int(std::min(scaled, double(1 << 30))));
    };
    QSize result(side(picture.width()), side(picture.height()));
    if (double(frame.width()) / picture.width() == scale) result.setWidth(frame.width());
    if (double(frame.height()) / picture.height() == scale) result.setHeight(frame.height());
    return result;
}

bool replaceScaled(WorkState& state, QSize size) {
    QImage scaled = resampled(state.img, size);
    if (scaled.isNull()) return false;
    state.img = std::move(scaled);
    state.img_w = size.width();
    state.img_h = size.height();
    return true;
}

}  // namespace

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

bool scaleToFit(WorkState& state, QSize fullSize) {
    const QSize picture = fullSize.isValid() ? fullSize : state.img.size();
    return replaceScaled(state, fitSize(picture, QSize(state.scr_w, state.scr_h)));
}

bool scaleToFill(WorkState& state, QSize fullSize) {
    const QSize picture = fullSize.isValid() ? fullSize : state.img.size();
    return replaceScaled(state, fillSize(picture, QSize(state.scr_w, state.scr_h)));
}

void scaleToFit(WorkState& state) { scaleToFit(state, QSize()); }
void scaleToFill(WorkState& state) { scaleToFill(state, QSize()); }

bool scaledSizeAllowed(QSize size) {
    return std::int64_t(size.width()) * size.height() <=
           std::int64_t(kMaxPictureSide) * kMaxPictureSide;
}

}  // namespace ordelux
