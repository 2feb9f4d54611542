// The event pump of long commands: pending window events run to their end inside it.
#pragma once

namespace ordelux {

void DoEvents();

}  // namespace ordelux
