// The lock screen's picture, on the desktops that keep one of their own.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/result.h"
#include "desktops/desktop_request.h"

namespace ordelux {

// MATE's screensaver key, Cinnamon's where its schema has one, KDE Plasma's kscreenlockerrc
// through kwriteconfig6 (or kwriteconfig5). GNOME's lock screen (since 3.38) draws the desktop's
// wallpaper, blurred, and reads no picture key: a note says so, as for Cinnamon without one.
// Each is a desktop's LockScreenSetter.
Status setGnomeLockScreen(const QString& file, bool spanned, QList<Failure>& notes);
Status setMateLockScreen(const QString& file, bool spanned, QList<Failure>& notes);
Status setCinnamonLockScreen(const QString& file, bool spanned, QList<Failure>& notes);
Status setPlasmaLockScreen(const QString& file, bool spanned, QList<Failure>& notes);

// The files the desktop's lock screen names now (absolute paths), so that they are kept.
QStringList lockScreenPictures(DesktopKind desktop);

}  // namespace ordelux
