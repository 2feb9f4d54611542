// GRF: the one redraw of the preview and the status line.
#pragma once

#include <QRgb>
#include <QString>

#include "surface/surface.h"
#include "workspace/work_state.h"

namespace ordelux {

// The guide colour of an index: 1 to 7 are colours, everything else is black.
QRgb guideColour(std::int32_t frame_color);

// The status line for a picture of that size at that offset.
QString statusLine(const WorkState& state);

// Paints the target frame in the guide colour at the origin and the picture at its offset over
// it, clipped at the surface's edges; nothing else of the surface is touched. Resets a negative
// frame_color to 0. Returns the status line, which the window shows in Label1.
QString GRF(const WorkState& state, Module1& module, Surface& preview);

}  // namespace ordelux
