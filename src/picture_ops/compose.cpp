// Composing the wallpaper on a canvas of the target size.
#include "picture_ops/compose.h"

#include "core/picture_resolution.h"
#include "imageio/picture_memory.h"
#include "surface/surface.h"

namespace ordelux {

QImage composeWallpaper(const QImage& img, std::int32_t scr_w, std::int32_t scr_h,
                        std::int32_t pos_x, std::int32_t pos_y) {
    Surface canvas(scr_w, scr_h);
    canvas.PaintPicture(img, pos_x, pos_y);
    return canvas.Image();
}

QImage composeWallpaperSharing(const QImage& img, std::int32_t scr_w, std::int32_t scr_h,
                               std::int32_t pos_x, std::int32_t pos_y) {
    // Where the canvas's corner falls on the picture; 64 bits, as an offset may be any int.
    const std::int64_t left = -std::int64_t(pos_x);
    const std::int64_t top = -std::int64_t(pos_y);
    if (img.format() != QImage::Format_RGB32 || scr_w <= 0 || scr_h <= 0 || left < 0 || top < 0 ||
        left + scr_w > img.width() || top + scr_h > img.height())
        return composeWallpaper(img, scr_w, scr_h, pos_x, pos_y);
    QImage part = sharedPart(img, QRect(int(left), int(top), scr_w, scr_h));
    part.setDotsPerMeterX(kDotsPerMeter);  // as on a canvas
    part.setDotsPerMeterY(kDotsPerMeter);
    return part;
}

}  // namespace ordelux
