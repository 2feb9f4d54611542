// Stretch to the target size.
#include "picture_ops/stretch.h"

#include "surface/surface.h"

void stretchToTarget(WorkState& state) {
    Surface canvas(state.scr_w, state.scr_h);
    state.pos_x = 0;
    state.pos_y = 0;
    canvas.PaintPictureScaled(state.img, QRect(0, 0, state.scr_w, state.scr_h));
    state.img = canvas.Image();
    state.img_w = state.scr_w;
    state.img_h = state.scr_h;
}
