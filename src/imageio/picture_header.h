// What a picture file declares, read without decoding: its format, size, EXIF turn and the
// memory its load will take.
#pragma once

#include <QByteArray>
#include <QString>

#include "imageio/picture_format.h"

namespace ordelux {

// The format from a file's first bytes (kFormatSignatureBytes suffice); None for anything this
// program does not read (a BMP signature over a header that is no BMP header is None too).
PictureFormat pictureFormatOf(const QByteArray& start);

// The header of the file at a path, read from its start (a JPEG's up to its first scan). An
// unreadable file, or one of no known format, gives a header of format None.
PictureHeader readPictureHeader(const QString& path);
// The same of a whole file's bytes in memory.
PictureHeader pictureHeaderOf(const QByteArray& data);

}  // namespace ordelux
