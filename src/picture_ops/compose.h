// Composing the wallpaper: the picture at its offset on black, exactly the target size.
#pragma once

#include <QImage>
#include <cstdint>

namespace ordelux {

// scr_w x scr_h pixels of black with the whole picture at 1:1 at (pos_x, pos_y), clipped.
QImage composeWallpaper(const QImage& img, std::int32_t scr_w, std::int32_t scr_h,
                        std::int32_t pos_x, std::int32_t pos_y);
// The same wallpaper; where the picture (opaque RGB32) covers the whole canvas, it is the covered
// part sharing the picture's pixels and holding the picture: no canvas to clear and fill with
// black only to be overwritten. For a wallpaper written and let go.
QImage composeWallpaperSharing(const QImage& img, std::int32_t scr_w, std::int32_t scr_h,
                               std::int32_t pos_x, std::int32_t pos_y);

}  // namespace ordelux
