// The eight target size presets.
#include "placement/presets.h"

#include <array>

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
    return kPresets[std::size_t(position - kFirstPreset)];
}
