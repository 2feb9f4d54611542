// Composing the wallpaper: the picture at its offset on black, exactly the target size.
#pragma once

#include <QImage>
#include <cstdint>

namespace ordelux {

// scr_w x scr_h pixels of black with the whole picture at 1:1 at (pos_x, pos_y), clipped.
QImage composeWallpaper(const QImage& img, std::int32_t scr_w, std::int32_t scr_h,
                        std::int32_t pos_x, std::int32_t pos_y);

}  // namespace ordelux
