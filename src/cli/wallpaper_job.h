// One picture of ordelux-cli: its wallpaper made and saved, and the plan of a run's wallpapers.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include "cli/cli_options.h"
#include "core/result.h"
#include "desktops/screens.h"
#include "wallpaper/make_wallpaper.h"

namespace ordelux {

struct PictureHeader;

// The denominator a JPEG input may be decoded at (1, 2, 4 or 8) for its options' recipe.
int decodeShrink(const PictureHeader& header, const CliOptions& options);
int decodeShrink(const QString& input, const CliOptions& options);

// Loads the input, makes its wallpaper of options.recipe on up to `threads` threads and writes it
// to the output path, atomically; an existing output is replaced only with options.overwrite
// (and, for --apply's own file, only when it is the user's). Otherwise it is kept, even when
// another run writes it meanwhile: with options.skipExisting that counts as done (and sets
// `skipped`), else it fails naming it.
// `header` is the input's header, read once by the batch that weighed the picture with it.
// What the steps found to warn of goes to `warnings`, also when the picture fails.
Status writeWallpaper(const QString& input, const PictureHeader& header, const QString& output,
                      const CliOptions& options, int threads, QList<WallpaperWarning>& warnings,
                      bool* skipped = nullptr);

// Whether the outputs go into the -o folder (several inputs, or -o names a folder).
bool writesIntoFolder(const CliOptions& options);

// The command line's words for a warning and for a failed wallpaper.
QString warningText(WallpaperWarning warning);
QString failureText(const Wallpaper& wallpaper);

// The output path of each input: the -o file for one input (or a file in the -o folder), a file
// named after the input in the -o folder for several. Two inputs that would share an output
// are refused. The folder is not made here.
Result<QStringList> outputPaths(const CliOptions& options);

// One wallpaper to make: a picture, where it goes, and the options of its frame (without the
// run's list of inputs).
struct WallpaperTask {
    QString input;
    QString output;
    CliOptions options;
};

// Every wallpaper of a run: one per picture, or one per picture and screen with --size screens
// (each named after its screen). The screens, the primary first, give the size where the
// options ask for it; --span makes one frame of their bounding box. With --apply and no -o
// the wallpaper goes to appliedWallpaperPath (its folder is not made here).
Result<QList<WallpaperTask>> planWallpapers(CliOptions options, const QList<ScreenArea>& screens);

// A per-screen name: the screen's name (as fileNamePart makes it) before the extension.
QString screenOutput(const QString& path, const QString& screenName);

}  // namespace ordelux
