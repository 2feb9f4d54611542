// The slideshow as a systemd user timer: its two units, written into the user's unit folder,
// enabled and started, and later stopped and removed.
#pragma once

#include <QString>
#include <QStringList>

#include "core/result.h"

namespace ordelux {

inline constexpr char kSlideshowService[] = "ordelux-slideshow.service";
inline constexpr char kSlideshowTimer[] = "ordelux-slideshow.timer";

// $XDG_CONFIG_HOME/systemd/user (else ~/.config/systemd/user).
QString userUnitFolder();

// One argument of an ExecStart line, quoted by systemd's rules: in double quotes, a backslash
// or a quote escaped, '%' and '$' doubled so that no specifier or variable is read in it.
QString systemdQuoted(const QString& argument);

// The service runs one tick (`program --slideshow tick`: the folder and the recipe are in the
// state, none of the user's text is on the line); the timer runs it every interval.
QString slideshowServiceUnit(const QString& program);
QString slideshowTimerUnit(qint64 intervalSeconds);

// Writes both units (atomically) and has the user manager enable and start the timer. Where
// systemctl --user reaches no manager: SlideshowError::NoUserManager, and the units removed.
Status installSlideshowTimer(const QString& program, qint64 intervalSeconds);
// Stops and disables the timer (as far as a manager is there) and removes both units.
void removeSlideshowTimer();
// Has the user manager run the service now, without waiting for it: the timer counts its
// interval from each run, so a change asked for by hand begins a whole interval. Its tick, so
// soon after that change, changes nothing.
void restartSlideshowCountdown();
// Whether the units are in the user's unit folder.
bool slideshowTimerInstalled();

}  // namespace ordelux
