// The window's wallpaper through the desktops wing.
#include "window/desktop_setter.h"

#include <QFileInfo>

#include "desktops/applied_files.h"
#include "desktops/data_folder.h"
#include "desktops/desktop_traits.h"
#include "desktops/desktop_wallpaper.h"
#include "imageio/picture_writer.h"

namespace ordelux {

// The window's wallpaper path, the write and the apply share one format constant, so the file's
// name, its content and the request agree. The caller writes the file first, then hands the same
// path to putOnThisDesktop, which looks up the running desktop again.
QString windowWallpaperPath() {
    return appliedWallpaperFile(kAppliedWallpaperFormat, runningDesktop());
}

Status writeWindowWallpaper(const QImage& wallpaper, const QString& file) {
    if (const Status folder = prepareDataFolder(QFileInfo(file).path()); !folder.ok())
        return folder;
    return SavePicture(wallpaper, file, kAppliedWallpaperFormat, -1, AtTheName::ReplaceOwnOnly);
}

Result<QString> putOnThisDesktop(const QString& file) {
    using R = Result<QString>;
    const DesktopKind desktop = runningDesktop();
    const DesktopTraits& traits = traitsOf(desktop);
    ApplyRequest request;
    request.file = file;
    request.format = kAppliedWallpaperFormat;
    // As --apply: a desktop whose wallpaper is laid out by the screens is given them.
    if (traits.needsScreens) {
        const Result<QList<ScreenArea>> screens = screensOf(desktop);
        // A failed screen query does not stop the change: the request goes on without the screens.
        if (screens.ok()) request.screens = screens.value;
    }
    const Result<DesktopApplied> applied = setDesktopWallpaper(request, desktop);
    if (!applied.ok()) return R::failure(applied.error);
    // Comes after the failure return, so a refused change leaves the earlier files untouched.
    if (traits.newNamePerChange) removeEarlierAppliedFiles({file});
    return R::success(file);
}

}  // namespace ordelux
