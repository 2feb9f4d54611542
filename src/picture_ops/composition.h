// The wallpaper's compositions beyond black: tiled, on a colour, on a blurred copy of itself.
#pragma once

#include <QImage>
#include <QRgb>
#include <cstdint>

#include "picture_ops/resample.h"

namespace ordelux {

// scr_w x scr_h pixels covered by the picture repeated in both directions from (pos_x, pos_y).
QImage tiledWallpaper(const QImage& img, std::int32_t scr_w, std::int32_t scr_h, std::int32_t pos_x,
                      std::int32_t pos_y);

// The picture at 1:1 at (pos_x, pos_y), clipped, on scr_w x scr_h pixels of the colour.
QImage wallpaperOnColour(const QImage& img, std::int32_t scr_w, std::int32_t scr_h,
                         std::int32_t pos_x, std::int32_t pos_y, QRgb colour);

// The picture scaled to fill scr_w x scr_h (centred, the overhang cut), strongly blurred and
// darkened: what shows behind a fitted picture instead of bars.
QImage blurredBackdrop(const QImage& picture, std::int32_t scr_w, std::int32_t scr_h,
                       int threads = allCores());

// The picture at 1:1 at (pos_x, pos_y), clipped, over the backdrop (which gives the size).
QImage wallpaperOnBackdrop(const QImage& img, const QImage& backdrop, std::int32_t pos_x,
                           std::int32_t pos_y);

}  // namespace ordelux
