// TIFF: the handler that tells, reads and decodes it.
#pragma once

#include "imageio/formats/format_handler.h"

namespace ordelux {

extern const FormatHandler kTiffHandler;

}  // namespace ordelux
