// The event pump of long commands.
#include "window/event_pump.h"

#include <QCoreApplication>

namespace ordelux {

void DoEvents() { QCoreApplication::processEvents(); }

}  // namespace ordelux
