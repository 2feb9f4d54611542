// The window's wallpaper through the command line's desktop code.
#include "window/desktop_setter.h"

#include "cli/apply_plan.h"
#include "cli/cli_words.h"
#include "cli/desktop_wallpaper.h"

namespace ordelux {

// PNG: the same pixels as the saved BMP, in a fraction of the space.
QString windowWallpaperPath() { return appliedWallpaperFile("png", runningDesktop()); }

Result<QString> putOnThisDesktop(const QString& file) {
    using R = Result<QString>;
    // The desktop code words its failures in the command line's catalogue; the window is Japanese.
    static const bool inJapanese = (useJapanese(), true);
    (void)inJapanese;
    const DesktopKind desktop = runningDesktop();
    ApplyRequest request;
    request.file = file;
    request.format = "png";
    // As --apply: the root window and Xfce's backdrops are laid out by the screens (a Wayland
    // compositor is asked for its outputs by the desktop code itself).
    if (desktop == DesktopKind::Other || desktop == DesktopKind::Xfce) {
        const Result<QList<ScreenArea>> screens = screensOf(desktop);
        if (screens.ok()) request.screens = screens.value;
    }
    const Result<DesktopApplied> applied = setDesktopWallpaper(request, desktop);
    if (!applied.ok()) return R::failure(applied.error);
    if (needsNewNamePerChange(desktop)) removeEarlierAppliedFiles({file});
    return R::success(applied.value.how);
}

}  // namespace ordelux
