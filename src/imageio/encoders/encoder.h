// What every encoder of a written format is given and gives back.
#pragma once

#include <QIODevice>
#include <QImage>

#include "core/result.h"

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

}  // namespace ordelux
