// The window's start on a machine without a display: one line and status 1, not Qt's abort.
#pragma once

#include <QString>

namespace ordelux {

// While it lives, Qt's messages are held back. If Qt finds no window system it can open (its
// fatal "no Qt platform plugin could be initialized"), the program ends with status 1 after
// noDisplayLine(); otherwise the held messages go out as Qt would have written them.
class DisplayGuard {
  public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;
};

// "ordelux: no display found (DISPLAY is not set, WAYLAND_DISPLAY is not set) ...", naming the
// values the environment holds.
QString noDisplayLine(const QByteArray& display, const QByteArray& waylandDisplay);

}  // namespace ordelux
