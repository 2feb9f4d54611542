// The lock screen's picture, on the desktops that keep one of their own.
#pragma once

#include <QString>
#include <QStringList>

#include "cli/desktop_apply.h"
#include "core/result.h"

namespace ordelux {

// Sets the lock screen's picture: GNOME's and MATE's screensaver keys, Cinnamon's where its
// schema has one, KDE Plasma's kscreenlockerrc through kwriteconfig6 (or kwriteconfig5). A
// desktop without such a picture changes nothing and adds a note naming it to `notes`.
Status setLockScreenPicture(const QString& file, bool spanned, DesktopKind desktop,
                            QStringList& notes);

}  // namespace ordelux
