// Crop to the target frame.
#include "picture_ops/crop.h"

#include <algorithm>

#include "surface/surface.h"

namespace ordelux {

std::int64_t keptExtent(std::int32_t pos, std::int32_t size, std::int32_t frame) {
    const std::int64_t farEdge = std::int64_t(pos) + size;
    return std::min<std::int64_t>(farEdge, frame) - std::max<std::int64_t>(pos, 0);
}

bool cropToFrame(WorkState& state) {
    const std::int64_t newWidth = keptExtent(state.pos_x, state.img_w, state.scr_w);
    const std::int64_t newHeight = keptExtent(state.pos_y, state.img_h, state.scr_h);
    // A picture beside the frame, or only touching it, leaves nothing to keep.
    if (newWidth <= 0 || newHeight <= 0) return false;

    // A positive offset becomes 0, so the picture starts at the canvas's edge; a negative one
    // shifts the part outside the frame off the canvas.
    Surface canvas{int(newWidth), int(newHeight)};
    canvas.PaintPicture(state.img, std::min(state.pos_x, 0), std::min(state.pos_y, 0));
    state.img = canvas.Image();
    state.img_w = std::int32_t(newWidth);
    state.img_h = std::int32_t(newHeight);
    state.pos_x = 0;
    state.pos_y = 0;
    return true;
}

}  // namespace ordelux
