// Every format's handler in one table: the one a file's first bytes name, or a format's own.
#pragma once

#include <QByteArray>

#include "imageio/formats/format_handler.h"

namespace ordelux {

// The handler whose signature the first bytes carry, or none.
const FormatHandler* handlerFor(const QByteArray& start);
// The handler of a known format (not None).
const FormatHandler& handlerOf(PictureFormat format);

}  // namespace ordelux
