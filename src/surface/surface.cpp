// Surface: drawing with exact 1:1 blits, so what is shown and saved is the picture's own pixels.
#include "surface/surface.h"

#include <algorithm>
#include <cstring>

#include "imageio/picture_memory.h"

namespace ordelux {

namespace {
// Negative sides count as 0. An empty size, or one whose memory cannot be had, comes back as a
// null image, on which the fill and the density calls do nothing.
QImage blackImage(int width, int height) {
    QImage image =
        imageInHugePages(QSize(std::max(width, 0), std::max(height, 0)), QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    return image;
}
}  // namespace

// Clamps both edges of the box rather than its size: left -5 and width 20 in an area 10 wide give
// edges 0 and 10. The sums are made in 64 bits, so int-sized positions far outside cannot
// overflow. No overlap gives an empty rectangle.
QRect clippedRect(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                  int areaWidth, int areaHeight) {
    const std::int64_t x0 = std::clamp<std::int64_t>(left, 0, areaWidth);
    const std::int64_t y0 = std::clamp<std::int64_t>(top, 0, areaHeight);
    const std::int64_t x1 = std::clamp<std::int64_t>(left + width, 0, areaWidth);
    const std::int64_t y1 = std::clamp<std::int64_t>(top + height, 0, areaHeight);
    if (x1 <= x0 || y1 <= y0) return {};
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

Surface::Surface(int width, int height) : image_(blackImage(width, height)) {}

// Pixels keep their place from the top left corner: what no longer fits is cut off, and new room
// is black.
void Surface::setSize(int width, int height) {
    if (width == this->width() && height == this->height()) return;
    Surface resized(width, height);
    if (!image_.isNull()) resized.PaintPicture(image_, 0, 0);
    image_ = std::move(resized.image_);
}

// Each side grows on its own and neither shrinks: 100×50 grown to 80×70 becomes 100×70.
void Surface::growTo(int width, int height) {
    if (width <= this->width() && height <= this->height()) return;
    setSize(std::max(width, this->width()), std::max(height, this->height()));
}

void Surface::Cls() { image_.fill(Qt::black); }

void Surface::fillBox(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                      QRgb colour) {
    const QRect box = clippedRect(left, top, width, height, this->width(), this->height());
    if (box.isEmpty()) return;
    // The caller's alpha is overridden, so 0x00112233 is stored as 0xff112233 and the surface
    // stays opaque.
    const QRgb opaque = colour | 0xff000000u;
    // QRect's bottom is the last row inside the box, hence <=.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::fill(line + box.left(), line + box.left() + box.width(), opaque);
    }
}

void Surface::PaintPicture(const QImage& picture, std::int64_t left, std::int64_t top) {
    if (picture.isNull()) return;
    const QRect target =
        clippedRect(left, top, picture.width(), picture.height(), width(), height());
    if (target.isEmpty()) return;
    // What was clipped off at the left or top is skipped in the picture too: left -30 puts the
    // target at 0 and starts reading at column 30.
    const int sourceX = int(target.left() - left);
    const int sourceY = int(target.top() - top);
    // Pictures are kept opaque in RGB32; anything else is converted only where it is seen.
    const bool direct = picture.format() == QImage::Format_RGB32;
    const QImage source = direct ? picture
                                 : picture.copy(sourceX, sourceY, target.width(), target.height())
                                       .convertToFormat(QImage::Format_RGB32);
    // The converted copy already begins at the visible part, so its offsets are 0.
    const int offsetX = direct ? sourceX : 0;
    const int offsetY = direct ? sourceY : 0;
    const std::size_t bytes = std::size_t(target.width()) * sizeof(QRgb);
    for (int row = 0; row < target.height(); ++row) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(offsetY + row));
        auto* to = reinterpret_cast<QRgb*>(image_.scanLine(target.top() + row));
        std::memcpy(to + target.left(), from + offsetX, bytes);
    }
}

// The whole picture is scaled first and clipped afterwards, so a destination partly outside keeps
// its proportions.
void Surface::PaintPictureScaled(const QImage& picture, const QRect& destination) {
    if (picture.isNull() || destination.isEmpty()) return;
    if (destination.size() == picture.size()) {
        PaintPicture(picture, destination.left(), destination.top());
        return;
    }
    // Qt's smooth scaling averages areas when reducing and interpolates when enlarging.
    PaintPicture(
        picture.scaled(destination.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
        destination.left(), destination.top());
}

// Red goes in the lowest byte, the reverse of QRgb: 0xff112233 gives 0x00332211. The point must
// lie inside the image.
std::uint32_t Surface::Point(int x, int y) const {
    const QRgb pixel = image_.pixel(x, y);
    return std::uint32_t(qRed(pixel)) | std::uint32_t(qGreen(pixel)) << 8 |
           std::uint32_t(qBlue(pixel)) << 16;
}

}  // namespace ordelux
