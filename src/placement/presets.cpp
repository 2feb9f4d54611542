// The eight target size presets, and a screen's size in their style.
#include "placement/presets.h"

#include <array>
#include <cmath>

namespace ordelux {

// Supplies target sizes with full-width captions, either from a fixed table by slider position or
// built from a screen's pixel size. For a screen, screenPixelSize comes first and its result goes
// to screenTarget.
std::optional<TargetPreset> presetAt(int position) {
    if (position < kFirstPreset || position > kLastPreset) return std::nullopt;
    static const std::array<TargetPreset, 8> kPresets = {{
        {QStringLiteral("６４０×４８０"), 640, 480},
        {QStringLiteral("８００×６００"), 800, 600},
        {QStringLiteral("９２０×６８８"), 920, 688},  // 688, not 690
        {QStringLiteral("９６０×７２０"), 960, 720},
        {QStringLiteral("１０２４×７６８"), 1024, 768},
        {QStringLiteral("１１５２×８６４"), 1152, 864},
        {QStringLiteral("１２８０×９６０"), 1280, 960},
        {QStringLiteral("１２８０×１０２４"), 1280, 1024},
    }};
    // Positions count from 1 and the array from 0: position 5 reads index 4, 1024 by 768.
    return kPresets[std::size_t(position - kFirstPreset)];
}

QString sizeCaption(std::int32_t width, std::int32_t height) {
    const auto fullWidth = [](std::int32_t value) {
        QString digits = QString::number(value);
        // QString::number writes ASCII digits, so the offset from '0' is 0 to 9; a minus sign is
        // left as it is.
        for (QChar& digit : digits)
            if (digit.isDigit()) digit = QChar(u'０' + (digit.unicode() - u'0'));
        return digits;
    };
    return fullWidth(width) + QStringLiteral("×") + fullWidth(height);
}

QSize screenPixelSize(QSize logicalSize, qreal devicePixelRatio) {
    // Rounds each side to nearest: 1707 at 1.5 is 2560.5 and gives 2561.
    return QSize(int(std::lround(logicalSize.width() * devicePixelRatio)),
                 int(std::lround(logicalSize.height() * devicePixelRatio)));
}

TargetPreset screenTarget(QSize pixelSize) {
    return {sizeCaption(pixelSize.width(), pixelSize.height()), pixelSize.width(),
            pixelSize.height()};
}

}  // namespace ordelux
