// The window's wallpaper through the command line's desktop code.
#include "window/desktop_wallpaper.h"

#include "cli/desktop_apply.h"
#include "cli/screens.h"
#include "cli/wallpaper_job.h"

namespace ordelux {

Result<QString> putOnThisDesktop(const QString& file) {
    const DesktopKind desktop = desktopNamed(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    ApplyRequest request{file, false, {}, qRgb(0, 0, 0)};
    // As --apply: the root window and Xfce's backdrops are laid out by the screens.
    if (desktop == DesktopKind::Other || desktop == DesktopKind::Xfce) {
        const Result<QList<ScreenArea>> screens = desktopScreens();
        if (screens.ok()) request.screens = screens.value;
    }
    return applyWallpaper(request, desktop);
}

// PNG: the same pixels as the saved BMP, in a fraction of the space.
QString windowWallpaperPath() { return appliedWallpaperPath("png"); }

}  // namespace ordelux
