// Going back to the picture as it was loaded.
#include "workspace/loaded_picture.h"

namespace ordelux {

void LoadedPicture::revert(WorkState& state) const {
    if (!has()) return;
    setPicture(state, picture_);
}

}  // namespace ordelux
