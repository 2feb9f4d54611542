// Pictures on disk: the road from a path to a decoded picture (with what a path is and the
// writer beside it).
#pragma once

#include <QImage>
#include <QString>

#include "surface/file_path.h"
#include "surface/jpeg_decoder.h"
#include "surface/picture_limits.h"
#include "surface/picture_writer.h"
#include "surface/result.h"

// How a picture is loaded; the default is the whole picture at full size.
struct PictureLoadOptions {
    JpegDecodeOptions jpeg;  // a JPEG may be shrunk while it is decoded
};

// Decodes a GIF, BMP, JPEG, PNG or WebP file, decided from its content, with its EXIF
// orientation applied, into an opaque RGB32 picture (transparency becomes its colour over
// black). Refuses a file that is not an ordinary readable file, an unknown format, a picture
// that is not whole, one beyond the size limits, and one that cannot be had in memory; the
// error says why in the user's words.
Result<QImage> LoadPicture(const QString& path, const PictureLoadOptions& options = {});

// The decoding part of LoadPicture, over a whole file's bytes already in memory.
Result<QImage> decodePicture(const QByteArray& data, const PictureLoadOptions& options = {});
