// What is asked of a desktop (a written wallpaper for its screens) and what it answers.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include "core/result.h"
#include "desktops/screens.h"

namespace ordelux {

// Other: a bare X11 session, whose root window shows the wallpaper. Sway, Hyprland and the
// other wlroots compositors (Wlroots) are Wayland's.
enum class DesktopKind { Gnome, Cinnamon, Mate, Xfce, Plasma, Sway, Hyprland, Wlroots, Other };

struct ApplyRequest {
    QString file;                 // the written wallpaper
    bool span = false;            // one picture over all screens
    QList<ScreenArea> screens;    // the primary first; empty when not known
    QRgb gapColour = 0xff000000;  // the root window where no screen's picture reaches
    // One wallpaper per screen, in the order of `screens`; empty when `file` is for all. A
    // desktop that holds one picture for all screens gets them composed into `file`, spanned,
    // written as `format` (with `quality`).
    QStringList screenFiles;
    QByteArray format = "bmp";
    int quality = -1;
    bool lockScreen = false;  // the lock screen's picture too
};

// The way a wallpaper was set, for the faces to tell.
enum class WallpaperWay {
    Gsettings,                  // detail: the schema and its keys
    Xfconf,                     // detail: the channel; count: the backdrops
    PlasmaShell,                // the shell's evaluateScript
    PlasmaApplyWallpaperImage,  // one picture for all screens
    Swaybg,                     // count: the outputs
    Hyprpaper,                  // count: the outputs
    Swww,                       // count: the outputs
    X11Root,
};

struct DesktopApplied {
    WallpaperWay way = WallpaperWay::X11Root;
    QString detail;
    qsizetype count = 0;
    // What the user should know: a lock screen not set, a background kept (DesktopError codes
    // of the notes, or a failure that did not stop the wallpaper).
    QList<Failure> notes;
};

// How one desktop sets a wallpaper on its screens, given as they are asked for.
using WallpaperSetter = Result<DesktopApplied> (*)(const ApplyRequest& request,
                                                   DesktopKind desktop);
// How one desktop sets its lock screen's picture, spanned or not; notes go to `notes`.
using LockScreenSetter = Status (*)(const QString& file, bool spanned, QList<Failure>& notes);

}  // namespace ordelux
