// How far a JPEG may be shrunk while it is decoded.
#include "picture_ops/shrink_on_load.h"

#include <algorithm>
#include <cstdint>

namespace ordelux {

namespace {

int sideAt(int side, int denominator) { return (side + denominator - 1) / denominator; }

}  // namespace

int shrinkDenominator(QSize full, QSize scaled) {
    if (full.isEmpty() || scaled.isEmpty()) return 1;
    for (const int denominator : {8, 4, 2}) {
        const int width = sideAt(full.width(), denominator);
        const int height = sideAt(full.height(), denominator);
        // A square made of an oblong picture would hide which way it was turned.
        if (width == height && full.width() != full.height()) continue;
        if (width >= 2 * std::int64_t(scaled.width()) &&
            height >= 2 * std::int64_t(scaled.height()))
            return denominator;
    }
    return 1;
}

QSize fullSizeOf(QSize decoded, QSize declared, int denominator) {
    const QSize upright(sideAt(declared.width(), denominator),
                        sideAt(declared.height(), denominator));
    if (decoded == upright) return declared;
    if (decoded == upright.transposed()) return declared.transposed();
    return decoded * denominator;
}

}  // namespace ordelux
