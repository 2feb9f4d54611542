// Going back to the picture as it was loaded.
#include "workspace/loaded_picture.h"

namespace ordelux {

void LoadedPicture::revert(WorkState& state) const {
    if (!has()) return;
    state.img = picture_;
    state.img_w = picture_.width();
    state.img_h = picture_.height();
}

}  // namespace ordelux
