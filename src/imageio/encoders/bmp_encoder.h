// The 24-bit BMP files the window saves, written by our own code.
#pragma once

#include <QtGlobal>

#include "imageio/encoders/encoder.h"

namespace ordelux {

// The size of the 24-bit BMP file of a picture.
qint64 bmpFileBytes(int width, int height);

// Whether a BMP of this size stays within the format's 32-bit size fields.
bool fitsInBmp(int width, int height);

// A BITMAPINFOHEADER file of 24 bits a pixel, rows from the bottom up; the file is the one Qt's
// own BMP writer makes. The picture must fit (fitsInBmp).
Failure encodeBmp(const QImage& opaque, QIODevice& device, const EncodeSettings& settings);

// The same file of the frame with the picture on it (liesInsideFrame), made row by row: the rows
// of colour alone are packed once, and no frame of 4 bytes a pixel is filled only to be packed.
Failure encodeBmpOnColour(const PictureOnColour& framed, QIODevice& device,
                          const EncodeSettings& settings);

}  // namespace ordelux
