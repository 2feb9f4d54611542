// Stretch to the target size.
#include "picture_ops/stretch.h"

#include "picture_ops/resample.h"

void stretchToTarget(WorkState& state) {
    state.pos_x = 0;
    state.pos_y = 0;
    state.img = resampled(state.img, QSize(state.scr_w, state.scr_h));
    state.img_w = state.scr_w;
    state.img_h = state.scr_h;
}
