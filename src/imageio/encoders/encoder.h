// What every encoder of a written format is given and gives back.
#pragma once

#include <QIODevice>
#include <QImage>

#include "core/result.h"
#include "imageio/encoders/picture_on_colour.h"

namespace ordelux {

struct EncodeSettings {
    int quality = -1;      // 0 to 100 for the formats that take one; -1: none to give
    int dotsPerMeter = 0;  // the resolution written; 0: the picture's own
};

// Writes an opaque RGB32 picture to the device; no failure when it went well. A device that
// refused a write tells its own reason (the writer asks it first), so what an encoder returns
// is the reason as far as the encoder knows it.
using EncodeFunction = Failure (*)(const QImage& opaque, QIODevice& device,
                                   const EncodeSettings& settings);

// Writes a picture on a frame of one colour (liesInsideFrame) as the encoder would write the
// frame made whole, byte for byte, without making it.
using FrameEncodeFunction = Failure (*)(const PictureOnColour& framed, QIODevice& device,
                                        const EncodeSettings& settings);

}  // namespace ordelux
