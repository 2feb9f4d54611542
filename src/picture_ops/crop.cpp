// Crop to the target frame.
#include "picture_ops/crop.h"

#include <algorithm>

#include "surface/surface.h"

namespace ordelux {

std::int64_t keptExtent(std::int32_t pos, std::int32_t size, std::int32_t frame) {
    const std::int64_t farEdge = std::int64_t(pos) + size;
    return std::min<std::int64_t>(farEdge, frame) - std::max<std::int64_t>(pos, 0);
}

std::optional<QImage> croppedToFrame(const QImage& picture, QPoint pos, QSize frame) {
    const std::int64_t newWidth = keptExtent(pos.x(), picture.width(), frame.width());
    const std::int64_t newHeight = keptExtent(pos.y(), picture.height(), frame.height());
    // A picture beside the frame, or only touching it, leaves nothing to keep.
    if (newWidth <= 0 || newHeight <= 0) return std::nullopt;

    // A positive offset becomes 0, so the picture starts at the canvas's edge; a negative one
    // shifts the part outside the frame off the canvas.
    Surface canvas{int(newWidth), int(newHeight)};
    canvas.PaintPicture(picture, std::min(pos.x(), 0), std::min(pos.y(), 0));
    return canvas.Image();
}

}  // namespace ordelux
