// GIF structure: the declared size, and whether the first image is there to its last block.
#pragma once

#include <QByteArray>

#include "imageio/formats/picture_structure.h"

namespace ordelux {

DeclaredPicture examineGif(const QByteArray& data);

}  // namespace ordelux
