// Decoded samples as they lie in memory, for the colour conversion and the HDR tone mapping alike.
#pragma once

#include <QtGlobal>

namespace ordelux {

// How decoded samples lie in memory. The grey layouts hold a grey picture widened to colour
// (R = G = B), so that a grey profile can be applied to them.
enum class SampleLayout {
    Rgb32,          // Qt's RGB32 or ARGB32 (not premultiplied): one 0xAARRGGBB word a pixel
    Rgb32Grey,      //   the same, of a grey picture
    Rgb8,           // R, G, B bytes
    Rgba8,          // R, G, B, A bytes
    Rgba16,         // R, G, B, A native 16-bit words (Qt's RGBA64)
    Rgba16Grey,     //   the same, of a grey picture
    Cmyk8,          // C, M, Y, K bytes, 0 = no ink
    Cmyk8Inverted,  // C, M, Y, K bytes as Adobe writes them, 255 = no ink
    Cmyk16,         // C, M, Y, K native 16-bit words, 0 = no ink
};

// Rows of samples laid out as `layout`, as many and as wide as the picture they are written to.
struct SampleRows {
    const uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    SampleLayout layout = SampleLayout::Rgb32;
};

}  // namespace ordelux
