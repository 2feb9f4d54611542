// What an ordelux-cli --apply run writes, and how that is then put on the desktop.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "cli/cli_options.h"
#include "cli/wallpaper_plan.h"
#include "core/result.h"
#include "desktops/desktop_request.h"
#include "desktops/screens.h"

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

}  // namespace ordelux
