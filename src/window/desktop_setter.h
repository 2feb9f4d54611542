// The one seam between the window and the desktops wing: a written wallpaper put on the
// running desktop, the same desktops as ordelux-cli --apply.
#pragma once

#include <QImage>
#include <QString>

#include "core/result.h"

namespace ordelux {

// Where the window keeps the wallpaper it sets on the running desktop: under the user's data
// folder, where the desktop can still read it after a restart.
QString windowWallpaperPath();

// Writes the wallpaper to `file` (a windowWallpaperPath()) as PNG, in a folder made for the user
// alone and trusted only as theirs, replacing only the user's own file there (as --apply does).
Status writeWindowWallpaper(const QImage& wallpaper, const QString& file);

// Sets the file as the wallpaper of the running desktop; the file it shows, or why not.
Result<QString> putOnThisDesktop(const QString& file);

}  // namespace ordelux
