// The picture operations applied to the work state: what the window's commands and the
// wallpaper's steps both do with the working picture, its size and its offset.
#pragma once

#include <QSize>

#include "picture_ops/auto_cut.h"
#include "picture_ops/resample.h"
#include "picture_ops/scaling.h"
#include "workspace/work_state.h"

namespace ordelux {

// How a scaling of the working picture went, with the size it is (or would be) scaled to.
struct ScaleStep {
    enum class Outcome {
        Scaled,    // done, or nothing to do
        TooLarge,  // the scaled picture would hold more dots than the largest that loads
        NoMemory,  // the memory for the scaled copy is not there
    };
    Outcome outcome = Outcome::Scaled;
    QSize size;  // invalid without scaling
    bool ok() const { return outcome == Outcome::Scaled; }
};

// The scaling of the working picture to the target frame as it would go, judged before any
// memory is asked for: Scaled, or TooLarge. `fullSize`, when valid, is the size of the whole
// picture of which img is a copy shrunk while it was decoded: the geometry is computed from it.
ScaleStep plannedScaling(const WorkState& state, Scaling scaling, QSize fullSize = QSize());

// Scales the working picture to the target frame when plannedScaling allows it. A stretch also
// puts the picture at (0, 0); fit and fill leave the offset to the placement that follows.
// Refused (TooLarge or NoMemory), nothing changes.
ScaleStep scaleToTarget(WorkState& state, Scaling scaling, QSize fullSize = QSize(),
                        int threads = allCores());

// Cuts the working picture down to the part inside the frame and puts it at (0, 0). When nothing
// of the picture lies inside the frame on either axis, nothing changes and false is returned.
bool cropToFrame(WorkState& state);

// The working picture becomes its automatic cut to these edges (found by scanEdges on it).
void cutToEdges(WorkState& state, const CutEdges& edges);

}  // namespace ordelux
