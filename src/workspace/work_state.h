// The one work state every command works on, and the module-wide variables beside it (the key
// table and the window state kept in the full-screen presentation are the window's own).
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

namespace ordelux {

struct WorkState {
    std::int32_t img_w = 0;  // width of img in dots
    std::int32_t img_h = 0;  // height of img in dots
    std::int32_t scr_w = 0;  // target (screen) width: the frame and the saved wallpaper
    std::int32_t scr_h = 0;
    std::int32_t pos_x = 0;  // from the frame's left edge to the picture's; negative allowed
    std::int32_t pos_y = 0;
    QImage img;  // the working picture (implicitly shared)
};

// The working picture becomes `picture`, and img_w and img_h its size: the one place they are
// set, so that they never differ from img.
void setPicture(WorkState& state, QImage picture);

struct Module1 {
    std::int32_t frame_color = 0;  // guide-colour index, see guideColour()
    QString file_name;             // path of the last picture loaded
};

}  // namespace ordelux
