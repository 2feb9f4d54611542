// Writing wallpapers to disk: a picture through its format's encoder into an atomic replace,
// with the reason of a failure as a code.
#pragma once

#include <QImage>
#include <QString>

#include "imageio/atomic_replace.h"
#include "imageio/encoders/bmp_encoder.h"     // fitsInBmp
#include "imageio/encoders/written_format.h"  // the formats, and which a name asks for
#include "imageio/picture_errors.h"

namespace ordelux {

// Writes the picture at exactly this path in a written format ("bmp": a 24-bit BMP, "png",
// "jpeg", "webp"; see written_format.h), atomically: an existing file keeps its old content
// unless the new one was written completely. How the path is followed and what is refused there
// is AtomicReplace's. JPEG and WebP take a quality 0 to 100 (-1: the table's default for
// the format, the same for the window and the command line).
// `nameTaken`, when given, tells whether it failed because AtTheName::Keep found the name taken.
Status SavePicture(const QImage& picture, const QString& path, const char* format = "bmp",
                   int quality = -1, AtTheName atTheName = AtTheName::Replace,
                   bool* nameTaken = nullptr);

// The same file as SavePicture of the frame made whole with the picture on it, byte for byte,
// for a format that writes such a frame row by row (writesOnColour); the frame is never made.
// Any other format, or a picture not lying as PictureOnColour says, fails as SaveError::Encoder.
Status SavePicture(const PictureOnColour& framed, const QString& path, const char* format = "bmp",
                   AtTheName atTheName = AtTheName::Replace, bool* nameTaken = nullptr);

}  // namespace ordelux
