// GRF.
#include "workspace/grf.h"

#include <array>

#include "workspace/number_text.h"

namespace ordelux {

// Draws the preview in two layers and words the status line. GRF fills the frame box first and
// paints the picture over it, so swapping the two calls would hide the picture under the guide
// colour. The range check in guideColour keeps the table index within 0 to 7.
QRgb guideColour(std::int32_t frame_color) {
    static constexpr std::array<QRgb, 8> kColours = {
        qRgb(0, 0, 0),     qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255),
        qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    if (frame_color < 1 || frame_color > 7) return kColours[0];
    return kColours[std::size_t(frame_color)];
}

QString statusLine(const WorkState& state) {
    return QStringLiteral("サイズ：") + numberText(std::int64_t(state.img_w)) +
           QStringLiteral("×") + numberText(std::int64_t(state.img_h)) +
           QStringLiteral("  ADJUST X:") + numberText(std::int64_t(state.pos_x)) +
           QStringLiteral("  Y:") + numberText(std::int64_t(state.pos_y));
}

QString GRF(const WorkState& state, Module1& module, Surface& preview) {
    // Written back to the module, so the reset outlasts this redraw; an index above 7 stays stored
    // and is only drawn black.
    if (module.frame_color < 0) module.frame_color = 0;
    // The frame box covers exactly the scr_w x scr_h dots of the target.
    preview.fillBox(0, 0, state.scr_w, state.scr_h, guideColour(module.frame_color));
    preview.PaintPicture(state.img, state.pos_x, state.pos_y);
    return statusLine(state);
}

}  // namespace ordelux
