// The lock screen's picture, on the desktops that keep one of their own.
#pragma once

#include <QList>
#include <QString>

#include "core/result.h"

namespace ordelux {

// GNOME's and MATE's screensaver keys, Cinnamon's where its schema has one (else a note that
// its lock screen shows the wallpaper), KDE Plasma's kscreenlockerrc through kwriteconfig6 (or
// kwriteconfig5). Each is a desktop's LockScreenSetter.
Status setGnomeLockScreen(const QString& file, bool spanned, QList<Failure>& notes);
Status setMateLockScreen(const QString& file, bool spanned, QList<Failure>& notes);
Status setCinnamonLockScreen(const QString& file, bool spanned, QList<Failure>& notes);
Status setPlasmaLockScreen(const QString& file, bool spanned, QList<Failure>& notes);

}  // namespace ordelux
