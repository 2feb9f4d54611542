// Stretch to the target size.
#include "picture_ops/stretch.h"

#include "picture_ops/resample.h"

namespace ordelux {

bool stretchToTarget(WorkState& state) {
    QImage scaled = resampled(state.img, QSize(state.scr_w, state.scr_h));
    if (scaled.isNull()) return false;
    state.pos_x = 0;
    state.pos_y = 0;
    state.img = std::move(scaled);
    state.img_w = state.scr_w;
    state.img_h = state.scr_h;
    return true;
}

}  // namespace ordelux
