// Pictures on disk: the road from a path to a decoded picture.
#pragma once

#include <QImage>
#include <QString>
#include <functional>

#include "core/result.h"
#include "imageio/picture_limits.h"

namespace ordelux {

// How a JPEG is decoded. A denominator of 2, 4 or 8 shrinks the picture while it is decoded
// (each side divided, rounded up), which costs a fraction of the full decode; 1 is full size.
struct JpegDecodeOptions {
    int scaleDenominator = 1;
};

// What loaded, but not quite as the file said.
enum class PictureWarning {
    ColourProfileIgnored  // its colour profile is damaged or of no use: taken as sRGB
};

// How a picture is loaded; the default is the whole picture at full size.
struct PictureLoadOptions {
    // A JPEG may be shrunk while it is decoded: 2, 4 or 8 divides each side (rounded up) at a
    // fraction of the full decode's cost. Other formats load at full size whatever it is.
    int scaleDenominator = 1;
    // Told of each warning of a load that succeeds, when given.
    std::function<void(PictureWarning)> warn;
};

// Decodes a GIF, BMP, JPEG, PNG, WebP, HEIC/HEIF, AVIF, JPEG XL or TIFF file, decided from its
// content, with its EXIF or container orientation applied, into an opaque RGB32 picture in
// sRGB (an embedded colour profile converted; transparency becomes its colour over black). Refuses
// a file that is not an ordinary readable file, an unknown format, a picture that is not whole, one
// beyond the size limits, and one that cannot be had in memory; the error says why in the user's
// words.
Result<QImage> LoadPicture(const QString& path, const PictureLoadOptions& options = {});

// The decoding part of LoadPicture, over a whole file's bytes already in memory.
Result<QImage> decodePicture(const QByteArray& data, const PictureLoadOptions& options = {});

}  // namespace ordelux
