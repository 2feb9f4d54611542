// Stretch to the target size: the whole picture scaled to scr_w x scr_h, aspect not kept.
#pragma once

#include "workspace/work_state.h"

namespace ordelux {

// Replaces img by its copy scaled to the target size by the Lanczos resampler (a picture already
// at that size stays pixel for pixel) and puts it at (0, 0). False, with nothing changed, when
// the memory for the scaled copy is not there.
bool stretchToTarget(WorkState& state);

}  // namespace ordelux
