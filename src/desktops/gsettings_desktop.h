// Putting a written wallpaper on the desktop: the desktop's own settings, or the X11 root.
#pragma once

#include <QImage>
#include <QList>
#include <QRgb>
#include <QString>
#include <optional>

#include "cli/screens.h"
#include "core/result.h"

namespace ordelux {

// Other: a bare X11 session, whose root window shows the wallpaper. Sway, Hyprland and the
// other wlroots compositors (Wlroots) are Wayland's.
enum class DesktopKind { Gnome, Cinnamon, Mate, Xfce, Plasma, Sway, Hyprland, Wlroots, Other };

// The desktop XDG_CURRENT_DESKTOP names (a list separated by ':', the first known one wins).
DesktopKind desktopNamed(const QString& currentDesktop);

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

// Sets the wallpaper on an X11 desktop or through a desktop's settings; the result says how,
// in a few words. (ordelux::setDesktopWallpaper is the way in for every desktop.)
Result<QString> applyWallpaper(const ApplyRequest& request, DesktopKind desktop);

// The picture the root window of this size shows: the wallpaper on every screen at its place
// (or once over all of them when spanned), the gap colour between.
QImage rootPicture(const QImage& wallpaper, QSize rootSize, const ApplyRequest& request);

// Sets a string key through gsettings and reads it back, as gsettings alone reports success
// even when nothing was stored.
Status setGsettingsString(const QString& schema, const QString& key, const QString& value);

// A string as GVariant text, quoted and escaped, so that no file name is read as another type.
QString gvariantString(const QString& text);
// The string of GVariant text as gsettings prints it ('text' or "text", with backslash escapes),
// or none when it is not a string.
std::optional<QString> printedGvariantString(const QString& printed);

}  // namespace ordelux
