// The one seam between the window and the command line's desktop code: a written wallpaper
// put on the running desktop, the same desktops as ordelux-cli --apply.
#pragma once

#include <QString>

#include "core/result.h"

namespace ordelux {

// Where the window keeps the wallpaper it sets on the running desktop: under the user's data
// folder, where the desktop can still read it after a restart.
QString windowWallpaperPath();

// Sets the file as the wallpaper of the running desktop; how, in a few words, or why not.
Result<QString> putOnThisDesktop(const QString& file);

}  // namespace ordelux
