// Crop to the target frame: keep the part of the picture inside the frame, put it at (0, 0).
#pragma once

#include <cstdint>

#include "workspace/work_state.h"

namespace ordelux {

// The width of the stretch of a picture at offset `pos` and size `size` that lies inside a
// frame of `frame`: min(pos + size, frame) - max(pos, 0). Negative or 0 when it lies beside it.
std::int64_t keptExtent(std::int32_t pos, std::int32_t size, std::int32_t frame);

// Cuts img down to the part inside the frame and puts it at (0, 0). When nothing of the
// picture lies inside the frame on either axis, nothing changes and false is returned.
bool cropToFrame(WorkState& state);

}  // namespace ordelux
