// Composing the wallpaper on a canvas of the target size.
#include "picture_ops/compose.h"

#include "surface/surface.h"

namespace ordelux {

QImage composeWallpaper(const QImage& img, std::int32_t scr_w, std::int32_t scr_h,
                        std::int32_t pos_x, std::int32_t pos_y) {
    Surface canvas(scr_w, scr_h);
    canvas.PaintPicture(img, pos_x, pos_y);
    return canvas.Image();
}

}  // namespace ordelux
