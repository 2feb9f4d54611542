// The codes of a wallpaper that was not made, or not written from its picture file.
#pragma once

#include "core/result.h"

namespace ordelux {

enum class WallpaperError {
    NoMemory,           // width, height: the frame a step could not have its memory for
    ScaledTooLarge,     // width, height: the size the scaling would give, beyond what loads
    OutputExists,       // path: the output, kept as asked
    FormatUnavailable,  // detail: the format's name, which this system cannot write
    NotLoaded,          // path: the picture; cause: the load's failure
    NotWritten,         // path: the output; cause: the save's failure
};

}  // namespace ordelux
