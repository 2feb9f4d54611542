// Scaling that keeps the aspect ratio: fit the whole picture inside the frame, or fill it.
#pragma once

#include <QSize>

#include "workspace/work_state.h"

namespace ordelux {

// The picture's size scaled by min(frame / picture) on both axes: it fits inside the frame and
// touches it on at least one axis. Each side is rounded to the nearest dot, at least 1.
QSize fitSize(QSize picture, QSize frame);
// The same with max(frame / picture): the picture covers the frame, overhanging on one axis.
QSize fillSize(QSize picture, QSize frame);

// Replace img by its copy scaled to fitSize or fillSize of the target; the offset is left for
// the placement that follows. `fullSize`, when valid, is the size the geometry is computed from:
// that of the whole picture, when img is a copy shrunk while it was decoded. False, with nothing
// changed, when the memory for the scaled copy is not there.
bool scaleToFit(WorkState& state, QSize fullSize);
bool scaleToFill(WorkState& state, QSize fullSize);
// The same for img as it is.
void scaleToFit(WorkState& state);
void scaleToFill(WorkState& state);

// Whether a picture scaled to this size holds no more dots than the largest picture that loads;
// a thin picture filling a wide frame can otherwise ask for many gigabytes.
bool scaledSizeAllowed(QSize size);

}  // namespace ordelux
