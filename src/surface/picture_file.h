// Pictures on disk: decoding a picture file (with what a path is and the writer beside it).
#pragma once

#include <QImage>
#include <QString>

#include "surface/file_path.h"
#include "surface/picture_writer.h"
#include "surface/result.h"

// The largest picture side that loads; cameras stay well below it.
inline constexpr int kMaxPictureSide = 16384;

// Decodes a GIF, BMP, JPEG or PNG file, decided from its content, with its EXIF orientation
// applied, into an opaque RGB32 picture (transparency becomes its colour over black). Refuses
// a file that is not an ordinary readable file, an unknown format, a picture that was not read
// whole, and one beyond kMaxPictureSide; the error says why in the user's words.
Result<QImage> LoadPicture(const QString& path);
