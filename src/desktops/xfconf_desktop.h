// Xfce: the wallpaper of each backdrop through xfconf-query.
#pragma once

#include "core/result.h"
#include "desktops/desktop_request.h"

namespace ordelux {

// The wallpaper on every backdrop Xfce keeps (each screen's own picture on its monitor's), or
// on a new backdrop per screen where it keeps none; spanned when asked.
Result<DesktopApplied> setXfceWallpaper(const ApplyRequest& request, DesktopKind desktop);

}  // namespace ordelux
