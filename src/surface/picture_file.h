// Pictures on disk: what a chosen path is, decoding a picture file, writing a BMP file.
#pragma once

#include <QImage>
#include <QString>

#include "surface/result.h"

// What stands at a path, for the existence tests of the load and the save.
enum class PathKind {
    Missing,       // nothing there at all
    File,          // an ordinary file (hidden or not), or a link to one
    Directory,     // a folder, or a link to one
    DanglingLink,  // a link whose target is missing
    Other,         // a device, a pipe, a socket
};
PathKind examinePath(const QString& path);

// The largest picture side that loads; cameras stay well below it.
inline constexpr int kMaxPictureSide = 16384;

// Decodes a GIF, BMP, JPEG or PNG file, decided from its content, with its EXIF orientation
// applied, into an opaque RGB32 picture (transparency becomes its colour over black). Refuses
// a file that is not an ordinary readable file, an unknown format, a picture that was not read
// whole, and one beyond kMaxPictureSide; the error says why in the user's words.
Result<QImage> LoadPicture(const QString& path);

// Writes the picture as a 24-bit BMP file (or a PNG file, format "png") at exactly this path,
// atomically: an existing file keeps its old content unless the new one was written completely.
Status SavePicture(const QImage& picture, const QString& path, const char* format = "bmp");

// Whether a BMP of this size stays within the format's 32-bit size fields.
bool fitsInBmp(int width, int height);
