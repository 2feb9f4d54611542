// PNG structure: the declared size, and whether the chunks run whole to the end chunk.
#pragma once

#include <QByteArray>

#include "imageio/formats/picture_structure.h"

namespace ordelux {

DeclaredPicture examinePng(const QByteArray& data);

}  // namespace ordelux
