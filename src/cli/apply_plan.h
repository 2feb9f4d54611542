// What an ordelux-cli --apply run writes, and how that is then put on the desktop.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "cli/cli_options.h"
#include "cli/desktop_apply.h"
#include "cli/screens.h"
#include "cli/wallpaper_job.h"
#include "core/result.h"

namespace ordelux {

struct AppliedPlan {
    QList<WallpaperTask> tasks;  // the wallpapers to write first
    ApplyRequest request;        // then this, for setDesktopWallpaper
    QString scratchFolder;       // the screens' parts of one composed file: removed at the end
};

// The wallpapers of an --apply run on this desktop and its screens (the primary first). With
// --size screens, or on a Wayland compositor without a size, one per screen: the screens from
// left to right (then top to bottom) take the pictures in the order given, or all the one
// picture; another count of pictures is refused naming both counts (PlanError::PicturesForScreens). GNOME, Cinnamon and MATE
// get them as parts of one file; Plasma and Hyprland get a new file name for each change when
// the file is ours (no -o).
Result<AppliedPlan> planAppliedWallpapers(CliOptions options, const QList<ScreenArea>& screens,
                                          DesktopKind desktop);

// The file an applied wallpaper of this format is kept in when no -o names one: under the
// user's data folder, with a new name for each change on a desktop that needs one.
QString appliedWallpaperFile(const QByteArray& format, DesktopKind desktop);

// Removes the files a new-name-per-change desktop was given before under the applied
// wallpaper's folder, keeping `current`.
void removeEarlierAppliedFiles(const QStringList& current);

}  // namespace ordelux
