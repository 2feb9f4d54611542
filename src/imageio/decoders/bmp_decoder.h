// BMP pixel data decoded by our own code: every depth, bit fields of any width, run lengths.
#pragma once

#include <QByteArray>
#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

#include "core/result.h"

namespace ordelux {

// How a BMP's pixels are stored, once its header is read.
enum class BmpEncoding {
    Indexed,  // 1, 2, 4 or 8 bits a pixel into the palette
    Bgr24,    // three bytes a pixel
    Masked,   // 16 or 32 bits a pixel, each channel under a mask
    RunLength8,
    RunLength4,
    RunLength24,
};

// What the decoder needs of a BMP, read from its header by the format's handler.
struct BmpLayout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    BmpEncoding encoding = BmpEncoding::Indexed;
    std::vector<QRgb> palette;             // the entries the file declares, at most 2^bits
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha (0: none)
    qsizetype pixelsAt = 0;                // where the pixel data starts in the file
};

enum class BmpDataVerdict { Whole, CutShort, Damaged };

// Whether the pixel data is all there and stays inside the picture, without decoding it: the
// rows of plain data, or the run-length codes up to their end-of-picture mark (codes may reach
// into the padding of a plain row's bytes, no further).
BmpDataVerdict examineBmpData(const QByteArray& data, const BmpLayout& layout);

// Decodes pixel data that examineBmpData found whole into RGB32 (ARGB32 when an alpha mask
// gives transparency). The picture is black before any pixel is decoded, so that pixels the
// data skips (run-length deltas and line ends) are black, never leftover memory; palette
// indices past the palette's end are black too.
Result<QImage> decodeBmp(const QByteArray& data, const BmpLayout& layout);

}  // namespace ordelux
