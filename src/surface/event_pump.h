// The event pump of long commands: pending window events run to their end inside it.
#pragma once

void DoEvents();
