// The one way to put wallpaper files on the running desktop, for ordelux-cli and the window.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "cli/desktop_apply.h"
#include "cli/screens.h"
#include "core/result.h"

namespace ordelux {

// The desktop of this session: the first name XDG_CURRENT_DESKTOP gives that is known, else
// sway's or Hyprland's socket (SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE), else any Wayland
// display (another wlroots compositor), else the X11 root window.
DesktopKind runningDesktop();
// The desktop ordelux-cli's --desktop NAME names (any case), or none.
std::optional<DesktopKind> desktopCalled(const QString& name);
// The names --desktop takes, for its help and its usage error.
QString desktopNames();
// How a message names the desktop: "GNOME", "sway", "the X11 root window", ...
QString desktopTitle(DesktopKind desktop);

bool isWaylandCompositor(DesktopKind desktop);
// GNOME, Cinnamon and MATE keep one picture for all monitors: one per monitor is composed.
bool holdsOnePictureForAllScreens(DesktopKind desktop);
// Plasma and hyprpaper show the picture they once read for a path again: a change needs a new
// file name.
bool needsNewNamePerChange(DesktopKind desktop);

// The screens wallpapers are made for, the primary (or focused) first: a Wayland compositor's
// outputs as it tells them, otherwise Qt's screens (which needs a QGuiApplication).
Result<QList<ScreenArea>> screensOf(DesktopKind desktop);
// The screens from left to right, and top to bottom where they start at the same left.
QList<ScreenArea> leftToRight(QList<ScreenArea> screens);

struct DesktopApplied {
    QString how;        // a few words on what was used
    QStringList notes;  // what the user should know: a lock screen not set, a background kept
};

// Puts the wallpaper on the desktop: request.file on every screen (or spanned), or one file
// per screen (request.screenFiles, in the order of request.screens), and with
// request.lockScreen the lock screen's picture too. GNOME, Cinnamon and MATE get the screens'
// files composed into request.file and spanned. External programs are run with their
// arguments, never through a shell. On failure the files are left as they are.
Result<DesktopApplied> setDesktopWallpaper(const ApplyRequest& request, DesktopKind desktop);

}  // namespace ordelux
