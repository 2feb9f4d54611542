// The codes of a command line whose work cannot be planned, and of a picture the batch refuses.
#pragma once

#include "core/result.h"

namespace ordelux {

enum class PlanError {
    NoScreen,            // the size is to come from the screens, and there is none
    FrameTooLarge,       // width, height: the screens' frame; beyond the largest picture side
    SharedOutput,        // path: two pictures would both be written there
    SharedScreenOutput,  // path: two wallpapers of the screens would both be written there
    PicturesForScreens,  // count: the pictures given, limit: the screens
    ComposedExists,      // path: the file one composed wallpaper goes to, kept without --overwrite
    NoScratchFolder,     // path: the folder where no folder for the screens' parts could be made
    NeedsMoreMemory,     // count: the bytes a picture needs, limit: the bytes the run may use
};

}  // namespace ordelux
