// Crop to the target frame: the part of the picture inside the frame, as a picture of its own.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <optional>

namespace ordelux {

// The width of the stretch of a picture at offset `pos` and size `size` that lies inside a
// frame of `frame`: min(pos + size, frame) - max(pos, 0). Negative or 0 when it lies beside it.
std::int64_t keptExtent(std::int32_t pos, std::int32_t size, std::int32_t frame);

// The part of a picture at offset `pos` that lies inside a frame of `frame` (its top-left
// corner is the frame's, or the picture's where the picture starts inside). Nothing when
// nothing of the picture lies inside the frame on either axis.
std::optional<QImage> croppedToFrame(const QImage& picture, QPoint pos, QSize frame);

}  // namespace ordelux
