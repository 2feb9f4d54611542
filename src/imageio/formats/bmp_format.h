// BMP structure: a header that is truly a BMP header, the declared size, whole pixel data, and
// the widening of 16-bit colours.
#pragma once

#include <QByteArray>
#include <QImage>

#include "imageio/formats/picture_structure.h"

namespace ordelux {

// Whether the bytes after "BM" form a BMP header: a known header size, one plane, a valid bit
// depth and compression. A file cut inside the header counts as one, to be called cut short.
bool isBmpHeader(const QByteArray& data);

DeclaredPicture examineBmp(const QByteArray& data);

// Qt widens the 5 and 6 bits of a 16-bit BMP's channels by shifting, so white comes out grey
// (F8F8F8): this stretches them over the full 0-255 range. Other BMPs are left as they are.
void widenShortChannels(const QByteArray& data, QImage& decoded);

}  // namespace ordelux
