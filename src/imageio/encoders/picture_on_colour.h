// A picture on a frame of one colour: the wallpaper of a picture smaller than its screen, as a
// writer that goes row by row takes it, the frame never made whole.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>

namespace ordelux {

struct PictureOnColour {
    QSize frame;
    QRgb colour = 0xff000000;  // every pixel of the frame the picture does not cover
    // Opaque RGB32, lying wholly inside the frame with its top-left pixel at `at`; null: the
    // frame is the colour alone.
    QImage picture;
    QPoint at;
};

// Whether the picture lies as the struct says: RGB32 (or null) and wholly inside the frame.
inline bool liesInsideFrame(const PictureOnColour& framed) {
    if (framed.picture.isNull()) return true;
    return framed.picture.format() == QImage::Format_RGB32 &&
           QRect(QPoint(0, 0), framed.frame).contains(QRect(framed.at, framed.picture.size()));
}

}  // namespace ordelux
