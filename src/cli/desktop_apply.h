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

enum class DesktopKind { Gnome, Cinnamon, Mate, Xfce, Plasma, Other };

// The desktop XDG_CURRENT_DESKTOP names (a list separated by ':', the first known one wins).
DesktopKind desktopNamed(const QString& currentDesktop);

struct ApplyRequest {
    QString file;                 // the written wallpaper
    bool span = false;            // one picture over all screens
    QList<ScreenArea> screens;    // the primary first; empty when not known
    QRgb gapColour = 0xff000000;  // the root window where no screen's picture reaches
};

// Sets the wallpaper for the running desktop; the result says how, in a few words.
Result<QString> applyWallpaper(const ApplyRequest& request, DesktopKind desktop);

// The picture the root window of this size shows: the wallpaper on every screen at its place
// (or once over all of them when spanned), the gap colour between.
QImage rootPicture(const QImage& wallpaper, QSize rootSize, const ApplyRequest& request);

// A string as GVariant text, quoted and escaped, so that no file name is read as another type.
QString gvariantString(const QString& text);
// The string of GVariant text as gsettings prints it ('text' or "text", with backslash escapes),
// or none when it is not a string.
std::optional<QString> printedGvariantString(const QString& printed);

}  // namespace ordelux
