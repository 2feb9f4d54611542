// The eight target size presets of the slider.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

struct TargetPreset {
    QString caption;  // full-width digits, as Label2 shows it
    std::int32_t scr_w;
    std::int32_t scr_h;
};

inline constexpr int kFirstPreset = 1;
inline constexpr int kLastPreset = 8;
inline constexpr int kStartPreset = 5;

// The preset at a slider position 1 to 8; none for any other position.
std::optional<TargetPreset> presetAt(int position);
