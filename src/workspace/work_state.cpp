// The working picture and its size, set together.
#include "workspace/work_state.h"

namespace ordelux {

void setPicture(WorkState& state, QImage picture) {
    state.img_w = picture.width();
    state.img_h = picture.height();
    state.img = std::move(picture);
}

}  // namespace ordelux
