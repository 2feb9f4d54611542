// The eight target size presets of the slider, and the target of a screen's own size.
#pragma once

#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

namespace ordelux {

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

// A size in the presets' caption style: full-width digits, "×" between width and height.
QString sizeCaption(std::int32_t width, std::int32_t height);

// The size of a screen in its own physical pixels: under a scale factor, device pixels.
QSize screenPixelSize(QSize logicalSize, qreal devicePixelRatio);
// The target of a screen of that pixel size, captioned like a preset.
TargetPreset screenTarget(QSize pixelSize);

}  // namespace ordelux
