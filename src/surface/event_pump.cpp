// The event pump of long commands.
#include "surface/event_pump.h"

#include <QCoreApplication>

void DoEvents() { QCoreApplication::processEvents(); }
