// The window's wallpaper through the command line's desktop code.
#include "window/desktop_setter.h"

#include <QFileInfo>

#include "cli/apply_plan.h"
#include "cli/cli_words.h"
#include "cli/data_folder.h"
#include "cli/desktop_wallpaper.h"
#include "imageio/picture_writer.h"

namespace ordelux {

// PNG: the same pixels as the saved BMP, in a fraction of the space.
QString windowWallpaperPath() { return appliedWallpaperFile("png", runningDesktop()); }

namespace {

// The desktop code words its failures in the command line's catalogue; the window is Japanese.
void speakJapanese() {
    static const bool inJapanese = (useJapanese(), true);
    (void)inJapanese;
}

}  // namespace

Status writeWindowWallpaper(const QImage& wallpaper, const QString& file) {
    speakJapanese();
    if (const Status folder = prepareDataFolder(QFileInfo(file).path()); !folder.ok())
        return folder;
    return SavePicture(wallpaper, file, "png", -1, AtTheName::ReplaceOwnOnly);
}

Result<QString> putOnThisDesktop(const QString& file) {
    using R = Result<QString>;
    speakJapanese();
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
