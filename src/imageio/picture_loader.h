// Pictures on disk: the road from a path to a decoded picture.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/result.h"
#include "imageio/picture_limits.h"
#include "imageio/picture_load_options.h"

namespace ordelux {

// Decodes a GIF, BMP, JPEG, PNG, WebP, HEIC/HEIF, AVIF, JPEG XL or TIFF file, decided from its
// content, with its EXIF or container orientation applied, into an opaque RGB32 picture in
// sRGB (an embedded colour profile converted; transparency becomes its colour over black). Refuses
// a file that is not an ordinary readable file, an unknown format, a picture that is not whole, one
// beyond the size limits, and one that cannot be had in memory; the error says why in the user's
// words.
Result<QImage> LoadPicture(const QString& path, const PictureLoadOptions& options = {});

// The rows of a picture whose whole decoded form need not be held, given to the sink as they are
// decoded, as LoadPicture would decode them: a JPEG (at 1/scaleDenominator) that names no turn
// and carries no colour profile, or a HEIF grid of 8-bit tiles, a phone's photo (its colours
// converted as LoadPicture converts them, `warn` told as a load tells it; the tiles no needed row
// lies on are not decoded). True when the rows went to the sink; false when the file is not one of
// those (LoadPicture's picture would differ from its rows), or is a HEIF file that does not read
// as its grid says: then the caller is to forget the rows and leave the judging to LoadPicture.
// A JPEG LoadPicture refuses is refused with its reason; rows may have gone to the sink before.
// The decoding takes up to `threads` threads where the file allows. Admitted at a size, the
// decoding is held to what that size's load may take, as LoadPicture holds it.
Result<bool> LoadPictureRows(const QString& path, PictureRowSink& sink,
                             const PictureLoadOptions& options);

// The decoding part of LoadPicture, over a whole file's bytes already in memory.
Result<QImage> decodePicture(const QByteArray& data, const PictureLoadOptions& options = {});

}  // namespace ordelux
