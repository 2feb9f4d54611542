// What a wallpaper is made of: the frame, the steps asked for, and the parts of a spanned frame.
#pragma once

#include <QList>
#include <QRect>
#include <QRgb>
#include <cstdint>
#include <optional>

#include "picture_ops/scaling.h"

namespace ordelux {

// Where the picture goes in the frame once scaled.
enum class Placement { TopLeft, Centre, At };
// What lies wherever the picture does not reach.
enum class Backdrop { Colour, Blur };

// The steps of one wallpaper, each the window's own rule; makeWallpaper runs them in order.
struct WallpaperRecipe {
    std::int32_t scr_w = 1024;  // the frame, as the window starts
    std::int32_t scr_h = 768;
    std::optional<int> autoCutValue;  // the window's tolerance scroll value, 1 to 400
    Scaling scaling = Scaling::None;
    Placement placement = Placement::TopLeft;
    std::int32_t place_x = 0;  // with Placement::At
    std::int32_t place_y = 0;
    int taskbarLifts = 0;
    bool crop = false;
    bool tile = false;
    Backdrop backdrop = Backdrop::Colour;
    QRgb backgroundColour = 0xff000000;  // black, as the window saves
    // A spanned frame: each screen's rectangle within it, each part a frame of its own.
    QList<QRect> spanParts;
};

}  // namespace ordelux
