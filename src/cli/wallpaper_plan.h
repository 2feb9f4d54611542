// The plan of ordelux-cli's wallpapers: one task per picture (or per picture and screen), the
// output paths, the folders they go into.
#pragma once

#include <QString>
#include <QStringList>

#include "cli/cli_options.h"
#include "core/result.h"
#include "desktops/screens.h"
#include "wallpaper/wallpaper_file.h"

namespace ordelux {

// How the options write a wallpaper file at this path: their format and quality, and what
// they do with a file already there.
WallpaperOutput wallpaperOutput(const CliOptions& options, const QString& path);

// Whether the outputs go into the -o folder (several inputs, or -o names a folder).
bool writesIntoFolder(const CliOptions& options);

// The output path of each input: the -o file for one input (or a file in the -o folder), a file
// named after the input in the -o folder for several. Two inputs that would share an output
// are refused (PlanError::SharedOutput). The folder is not made here.
Result<QStringList> outputPaths(const CliOptions& options);

// Every wallpaper of a run: one per picture, or one per picture and screen with --size screens
// (each named after its screen). The screens, the primary first, give the size where the
// options ask for it; --span makes one frame of their bounding box. With --apply and no -o
// the wallpaper goes to appliedWallpaperPath (its folder is not made here). A failure is a
// PlanError: NoScreen, FrameTooLarge, SharedOutput or SharedScreenOutput.
Result<QList<WallpaperTask>> planWallpapers(CliOptions options, const QList<ScreenArea>& screens);

// A per-screen name: the screen's name (as fileNamePart makes it) before the extension.
QString screenOutput(const QString& path, const QString& screenName);

}  // namespace ordelux
