// KDE Plasma: a picture per screen through the shell's scripting interface on the session bus.
#pragma once

#include <QString>
#include <QStringList>

#include "core/result.h"
#include "desktops/desktop_request.h"

namespace ordelux {

// The wallpaper on Plasma's screens: through its shell, each screen its own picture from left
// to right, or plasma-apply-wallpaperimage (one picture for all) where no shell answers.
Result<DesktopApplied> setPlasmaWallpaper(const ApplyRequest& request, DesktopKind desktop);

// The shell's script that gives Plasma's screens, ordered left to right (then top to bottom),
// one file each in that order, or the one file to all; with several files it changes nothing
// unless Plasma has as many screens. Each file becomes a file:// URL written as JSON.
QString plasmaWallpaperScript(const QStringList& filesInScreenOrder);

enum class PlasmaShell { Reached, NotRunning };
// Runs that script through org.kde.PlasmaShell.evaluateScript with QtDBus. NotRunning when
// no plasmashell answers on the session bus (plasma-apply-wallpaperimage is then the way);
// a failure when the shell refused the script, with its reason.
Result<PlasmaShell> applyThroughPlasmaShell(const QStringList& filesInScreenOrder);

}  // namespace ordelux
