// Surface: an image that keeps what is drawn on it (the preview backing and the work canvas).
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <cstdint>

#include "core/picture_resolution.h"

namespace ordelux {

// One pixel of a picture is one pixel of the surface; there is no unit conversion here.
class Surface {
  public:
    Surface() = default;
    Surface(int width, int height);  // black

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    // A new size; what was drawn stays where it overlaps, new area is black.
    void setSize(int width, int height);
    // Grows to at least this size, never shrinks: drawing outside a smaller view is kept.
    void growTo(int width, int height);

    // The whole surface becomes the background colour, black.
    void Cls();
    // A filled box covering [left, left + width) x [top, top + height), clipped at the edges.
    void fillBox(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                 QRgb colour);
    // The whole picture at its natural size with its top-left corner at (left, top), clipped.
    void PaintPicture(const QImage& picture, std::int64_t left, std::int64_t top);
    // The whole picture scaled smoothly into the destination rectangle.
    void PaintPictureScaled(const QImage& picture, const QRect& destination);

    // A snapshot of the whole surface; later drawing leaves it unchanged.
    QImage Image() const { return image_; }
    const QImage& backing() const { return image_; }
    // Colour as 0x00BBGGRR: red in bits 0-7, green 8-15, blue 16-23.
    std::uint32_t Point(int x, int y) const;

  private:
    QImage image_;
};

// The part of a w x h area that a rectangle at (left, top) of size (width, height) covers;
// 64-bit arithmetic, so offsets near the ends of the 32-bit range cannot overflow.
QRect clippedRect(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height,
                  int areaWidth, int areaHeight);

}  // namespace ordelux
