// The dark style's own wallpaper, where the desktop keeps one (GNOME's picture-uri-dark).
#pragma once

#include <QString>

#include "core/result.h"
#include "desktops/desktop_request.h"

namespace ordelux {

// Sets the file as the dark style's wallpaper; SlideshowError::NoDarkStyle (the desktop's
// --desktop name as detail) where the desktop has none, or gsettings' failure.
Status setDarkWallpaper(const QString& file, DesktopKind desktop);

}  // namespace ordelux
