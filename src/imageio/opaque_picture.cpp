// Transparency flattened: a decoded picture as an opaque RGB32 picture over black.
#include "imageio/opaque_picture.h"

#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

// A premultiplied colour is that colour over black; made opaque, it is the flattened pixel.
void makeOpaque(QImage& premultiplied) {
    for (int y = 0; y < premultiplied.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(premultiplied.scanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x) line[x] |= 0xFF000000u;
    }
}

}  // namespace

Result<QImage> opaqueOverBlack(QImage decoded) {
    const QSize size = decoded.size();
    if (decoded.format() == QImage::Format_RGB32)
        return Result<QImage>::success(std::move(decoded));
    if (decoded.format() == QImage::Format_Indexed8 || decoded.format() == QImage::Format_Mono ||
        decoded.format() == QImage::Format_MonoLSB) {
        // A palette is flattened in its table, then widened once.
        QList<QRgb> table = decoded.colorTable();
        for (QRgb& entry : table) entry = qPremultiply(entry) | 0xFF000000u;
        decoded.setColorTable(table);
        decoded = std::move(decoded).convertToFormat(QImage::Format_RGB32);
    } else if (decoded.hasAlphaChannel()) {
        if (decoded.format() == QImage::Format_ARGB32) {
            // In place: each pixel over black, in the same memory.
            for (int y = 0; y < decoded.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(decoded.scanLine(y));
                for (int x = 0; x < decoded.width(); ++x)
                    line[x] = qPremultiply(line[x]) | 0xFF000000u;
            }
        } else {
            decoded = std::move(decoded).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (!decoded.isNull()) makeOpaque(decoded);
        }
        if (!decoded.isNull()) decoded.reinterpretAsFormat(QImage::Format_RGB32);
    } else {
        decoded = std::move(decoded).convertToFormat(QImage::Format_RGB32);
    }
    if (decoded.isNull()) return Result<QImage>::failure(reason::outOfMemory(size));
    return Result<QImage>::success(std::move(decoded));
}

}  // namespace ordelux
