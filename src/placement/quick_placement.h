// Quick placement: top-left, centre and the taskbar lift, and the centring rule they share.
#pragma once

#include <cstdint>

#include "workspace/work_state.h"

namespace ordelux {

inline constexpr std::int32_t kTaskbarLift = 29;  // dots, not 30

// Half of (frame - picture), rounded toward minus infinity: 923 in 1024 gives 50, 1125 gives -51.
std::int32_t centredOffset(std::int32_t frame, std::int32_t picture);

// Adds to an offset, stopping at the ends of the 32-bit range instead of wrapping around.
std::int32_t movedOffset(std::int32_t offset, std::int64_t by);

void placeTopLeft(WorkState& state);
void placeCentre(WorkState& state);
void liftForTaskbar(WorkState& state);

}  // namespace ordelux
