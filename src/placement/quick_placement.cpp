// Quick placement.
#include "placement/quick_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ordelux {

std::int32_t centredOffset(std::int32_t frame, std::int32_t picture) {
    // The difference of two 32-bit values may leave the 32-bit range; it is exact in 64 bits
    // and in double, and so is its floor after halving.
    const std::int64_t difference = std::int64_t(frame) - std::int64_t(picture);
    return std::int32_t(std::floor(double(difference) / 2.0));
}

std::int32_t movedOffset(std::int32_t offset, std::int64_t by) {
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(offset) + by, low, high));
}

void placeTopLeft(WorkState& state) {
    state.pos_x = 0;
    state.pos_y = 0;
}

void placeCentre(WorkState& state) {
    state.pos_x = centredOffset(state.scr_w, state.img_w);
    state.pos_y = centredOffset(state.scr_h, state.img_h);
}

void liftForTaskbar(WorkState& state) { state.pos_y = movedOffset(state.pos_y, -kTaskbarLift); }

}  // namespace ordelux
