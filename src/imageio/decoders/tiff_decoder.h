// TIFF over libtiff: the first page, as the file means it to be shown.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <cstdint>

#include "core/result.h"
#include "imageio/colour_profile.h"

namespace ordelux {

// Whether the bytes open a TIFF or a BigTIFF file, of either byte order.
bool isTiffFile(const QByteArray& data);

// What the first page of a TIFF file declares, read through the device without decoding: its
// stored size (invalid when it cannot be read), its orientation (1 to 8), its bits a sample, and
// the bytes its decoding takes beside its picture for the strips, tiles and rows its tags declare.
struct TiffDeclared {
    QSize size;
    int orientation = 1;
    int bitsPerSample = 8;
    std::int64_t bufferBytes = 0;
};
TiffDeclared readTiffDeclared(QIODevice& file);

// Decodes the first page of a whole TIFF file held in memory, in strips or tiles, its
// orientation applied: 8- and 16-bit RGB, grey and CMYK (deeper samples converted before they
// are narrowed), and through libtiff's own reader the rest it knows (palettes, fewer bits,
// YCbCr). Colours go to sRGB through its profile. libtiff's messages are judged by meaning: an
// error, or a warning from the decoding of the data, refuses as damaged; a warning about a tag
// it does not know loads. Refuses a picture beyond the size limits before its memory is taken,
// and for want of memory one whose picture and buffers would take more than `memoryCeiling`
// (0: no ceiling) or a strip or tile larger than libtiff's largest single allocation.
Result<SrgbPicture> decodeTiff(const QByteArray& data, std::int64_t memoryCeiling = 0);

}  // namespace ordelux
