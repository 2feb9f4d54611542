// PNG: the handler that tells, walks and decodes it.
#pragma once

#include "imageio/formats/format_handler.h"

namespace ordelux {

extern const FormatHandler kPngHandler;

}  // namespace ordelux
