// Transparency flattened: a decoded picture as an opaque RGB32 picture over black.
#pragma once

#include <QImage>

#include "core/result.h"

namespace ordelux {

// Transparent parts show their colour over black. Done in place where the picture allows; a
// format that needs converting needs a second picture's memory, and says so when it is not there.
Result<QImage> opaqueOverBlack(QImage decoded);

}  // namespace ordelux
