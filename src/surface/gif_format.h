// GIF structure: the declared size, and whether the first image is there to its last block.
#pragma once

#include <QByteArray>

#include "surface/picture_format.h"

DeclaredPicture examineGif(const QByteArray& data);
