// BMP files written in code for the decoder's tests: every header, depth, mask and run-length
// code, with the picture each one should decode to, worked out apart from the decoder.
#pragma once

#include <QByteArray>
#include <QImage>
#include <array>

namespace ordelux {

struct BmpRecipe {
    int headerSize = 40;  // 12 (OS/2 1.x), 16 or 64 (OS/2 2.x), 40, 52, 56, 108, 124
    int bits = 24;
    quint32 compression = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields, 4 RLE24 (OS/2), 6 alpha
    std::array<quint32, 4> masks{};  // red, green, blue, alpha: with bit fields
    int paletteEntries = -1;         // entries written (and declared); -1: all 2^bits
    int indexRange = -1;             // pixels use indices below this; -1: the palette's length
    bool declarePalette = true;      // the header's colour count says how many (not OS/2 1.x)
    bool topDown = false;
    bool skips = true;  // run lengths: line ends and deltas leave pixels out
};

struct CraftedBmp {
    QByteArray bytes;
    QImage expected;  // RGB32: what a right decoder shows, transparency over black
};

// A picture of every pixel's own value (within what the depth can hold), as the recipe writes
// it; the expected picture comes from the values written, not from any decoder.
CraftedBmp craftBmp(const BmpRecipe& recipe, int width, int height);

// The BMP with its pixel data replaced (the lengths in its headers made to match): for run-length
// codes of a test's own.
QByteArray withBmpPixelData(const QByteArray& bmp, const QByteArray& pixels);

// A BMP holding a whole JPEG (compression 4) or PNG (compression 5) file, declaring a size.
QByteArray bmpAround(const QByteArray& picture, quint32 compression, int width, int height);

}  // namespace ordelux
