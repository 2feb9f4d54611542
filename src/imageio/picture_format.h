// What kind of picture a file holds, told from its first bytes, and what its header declares.
#pragma once

#include <QByteArray>

#include "imageio/formats/picture_structure.h"

namespace ordelux {

// The format from the file's signature; None for anything this program does not read (a BMP
// signature over a header that is no BMP header is None too).
PictureFormat detectFormat(const QByteArray& data);

// Qt's name of a format, for its image reader.
const char* qtFormatName(PictureFormat format);

DeclaredPicture examineStructure(PictureFormat format, const QByteArray& data);

}  // namespace ordelux
