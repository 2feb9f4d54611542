// PNG structure: the declared size, and whether the chunks run whole to the end chunk.
#pragma once

#include <QByteArray>

#include "surface/picture_format.h"

DeclaredPicture examinePng(const QByteArray& data);
