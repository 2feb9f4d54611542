// Where an applied wallpaper is kept, under the user's data folder, and the earlier ones let go.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "desktops/desktop_request.h"

namespace ordelux {

// The format of the wallpaper both faces keep when they set it themselves: PNG keeps every pixel
// in a fraction of a BMP's space, and every desktop here reads it.
inline constexpr char kAppliedWallpaperFormat[] = "png";

// Where an applied wallpaper of this format is kept: under the user's data folder
// (XDG_DATA_HOME), where the desktop can still read it after a restart.
QString appliedWallpaperPath(const QByteArray& format);

// The file an applied wallpaper of this format is kept in when no -o names one: that path,
// with a new name for each change on a desktop that needs one.
QString appliedWallpaperFile(const QByteArray& format, DesktopKind desktop);

// Removes the files a new-name-per-change desktop was given before under the applied
// wallpaper's folder, keeping `current`.
void removeEarlierAppliedFiles(const QStringList& current);

}  // namespace ordelux
