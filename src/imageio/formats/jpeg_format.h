// JPEG: the handler that tells it, reads its frame header and EXIF turn, and decodes it.
#pragma once

#include "imageio/formats/format_handler.h"

namespace ordelux {

extern const FormatHandler kJpegHandler;

}  // namespace ordelux
