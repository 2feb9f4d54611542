// The window's measures and pace that more than one of Form1's files needs.
#pragma once

#include <QtGlobal>

namespace ordelux::form1_measures {

// Positions and sizes are given in surface units, 15 to a pixel.
constexpr int kUnitsPerPixel = 15;

// The window's minimum and start-up outer size, 9600 x 7200 units.
constexpr int kMinimumOuterWidth = 640;
constexpr int kMinimumOuterHeight = 480;
// Label1 and ProgressBar1 keep 330 units less than the window's outer width.
constexpr int kStatusWidthMargin = 330 / kUnitsPerPixel;

// No screen shows more than about 60 pictures a second: the adjustment mode runs its passes at
// that pace, and long commands repaint their progress no more often.
constexpr qint64 kFrameMs = 16;

}  // namespace ordelux::form1_measures
