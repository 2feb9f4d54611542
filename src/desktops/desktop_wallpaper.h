// The one way to put wallpaper files on the running desktop, for ordelux-cli and the window.
#pragma once

#include <QList>

#include "core/result.h"
#include "desktops/desktop_request.h"
#include "desktops/screens.h"

namespace ordelux {

// The screens wallpapers are made for, the primary (or focused) first: a Wayland compositor's
// outputs as it tells them, otherwise Qt's screens (which needs a QGuiApplication).
Result<QList<ScreenArea>> screensOf(DesktopKind desktop);

// The screens' files (request.screenFiles, in the order of request.screens) composed at their
// places into request.file, one picture of the screens' bounding box, the gaps in
// request.gapColour: what GNOME, Cinnamon and MATE are given.
Status composeScreens(const ApplyRequest& request);

// Puts the wallpaper on the desktop: request.file on every screen (or spanned), or one file
// per screen (request.screenFiles, in the order of request.screens), and with
// request.lockScreen the lock screen's picture too. GNOME, Cinnamon and MATE get the screens'
// files composed into request.file and spanned. External programs are run with their
// arguments, never through a shell. On failure the files are left as they are.
Result<DesktopApplied> setDesktopWallpaper(const ApplyRequest& request, DesktopKind desktop);

}  // namespace ordelux
