// Scaling that keeps the aspect ratio: fit the whole picture inside the frame, or fill it.
#pragma once

#include <QSize>

#include "workspace/work_state.h"

// The picture's size scaled by min(frame / picture) on both axes: it fits inside the frame and
// touches it on at least one axis. Each side is rounded to the nearest dot, at least 1.
QSize fitSize(QSize picture, QSize frame);
// The same with max(frame / picture): the picture covers the frame, overhanging on one axis.
QSize fillSize(QSize picture, QSize frame);

// Replace img by its copy scaled to fitSize or fillSize of the target; the offset is left for
// the placement that follows. `fullSize`, when given, is the size the geometry is computed from:
// that of the whole picture, when img is a copy shrunk while it was decoded. False, with nothing
// changed, when the memory for the scaled copy is not there.
bool scaleToFit(WorkState& state, QSize fullSize = QSize());
bool scaleToFill(WorkState& state, QSize fullSize = QSize());
