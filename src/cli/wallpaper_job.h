// One picture of ordelux-cli: loaded, reshaped and placed by the window's rules, and saved.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include "cli/cli_options.h"
#include "cli/screens.h"
#include "core/result.h"

namespace ordelux {

struct PictureHeader;

// The wallpaper of a picture: the steps in their fixed order, each the window's own rule.
// Steps that find nothing to do (an auto cut without an edge, a crop of a picture beside the
// frame) leave the picture as it was and add a warning. With options.spanParts, each part is a
// frame of its own at its place in the whole.
// Fails when the memory for a step is not there, or when a scaling would make a picture larger
// than the largest that loads.
// `fullSize`, when given, is the size of the whole picture of which `picture` is a copy shrunk
// while it was decoded: fit and fill are computed from it.
Result<QImage> makeWallpaper(const QImage& picture, const CliOptions& options,
                             QStringList& warnings, QSize fullSize = QSize());

// The denominator a JPEG input may be decoded at (1, 2, 4 or 8): more than 1 only when it is
// scaled down with nothing before the scaling (the auto cut needs every pixel).
int decodeShrink(const PictureHeader& header, const CliOptions& options);
int decodeShrink(const QString& input, const CliOptions& options);

// Loads the input, makes its wallpaper and writes it to the output path, atomically; an
// existing output is replaced only with options.overwrite. `header` is the input's header,
// read once by the batch that weighed the picture with it.
Status writeWallpaper(const QString& input, const PictureHeader& header, const QString& output,
                      const CliOptions& options, QStringList& warnings);

// The output path of each input: the -o file for one input (or a file in the -o folder), a file
// named after the input in the -o folder for several. Two inputs that would share an output
// are refused.
Result<QStringList> outputPaths(const CliOptions& options);

// One wallpaper to make: a picture, where it goes, and the options of its frame.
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

// Where an applied wallpaper is kept: under the user's data folder (XDG_DATA_HOME).
QString appliedWallpaperPath(const QByteArray& format);

}  // namespace ordelux
