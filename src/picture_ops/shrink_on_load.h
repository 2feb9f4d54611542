// How far a JPEG may be shrunk while it is decoded, when it is to be scaled down anyway.
#pragma once

#include <QSize>

namespace ordelux {

// The decode denominator (1, 2, 4 or 8) for a picture of `full` size (upright) that ends up at
// `scaled`: the largest that still leaves the resampler a reduction of at least 2 on both axes.
// Decoding at 1/8 straight to the target is visibly soft; the last factor of 2 is the Lanczos
// filter's.
int shrinkDenominator(QSize full, QSize scaled);

// The full size of a picture decoded at 1/denominator to `decoded` (each side divided, rounded
// up), given the size its header declares: that size, or its transpose when the decoded shape
// says the picture was turned the other way; failing both, the decoded size scaled back.
QSize fullSizeOf(QSize decoded, QSize declared, int denominator);

}  // namespace ordelux
