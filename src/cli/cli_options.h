// The command line of ordelux-cli: what it is asked to do, parsed and checked.
#pragma once

#include <QList>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "core/result.h"
#include "wallpaper/wallpaper_recipe.h"

namespace ordelux {

// Where the frame's size comes from: the options, the primary screen, or every screen.
enum class SizeSource { Given, Screen, Screens };

// What --slideshow, --next and --previous ask.
enum class SlideshowCommand { None, Start, Tick, Next, Previous, Status, Stop };

struct SlideshowOptions {
    SlideshowCommand command = SlideshowCommand::None;
    QString folder;                 // --slideshow FOLDER
    QString darkFolder;             // with --dark FOLDER
    qint64 intervalSeconds = 30 * 60;  // --every
    bool shuffle = false;
    bool foreground = false;
    QStringList recipeArguments;    // the wallpaper's options as given, for every turn
};

struct CliOptions {
    QStringList inputs;
    QString output;  // a file for one input, a folder for several
    // The wallpaper's frame and steps; with span, its parts once the screens are known.
    WallpaperRecipe recipe;
    SizeSource sizeSource = SizeSource::Given;
    bool sizeGiven = false;  // --size WxH or --preset
    bool span = false;       // one wallpaper over the bounding box of every screen
    bool overwrite = false;
    bool skipExisting = false;        // an output already there counts as done, and is kept
    bool replaceOwnFileOnly = false;  // --apply's own file: replaced only as the user's own
    bool apply = false;
    bool lockScreen = false;      // with apply: the lock screen's picture too
    QString desktop;              // --desktop NAME, in place of what the session tells
    bool screenSizeByDefault = false;  // apply without a size: the screens decide it
    int jobs = 0;  // 0: the number of cores
    bool quiet = false;
    QByteArray format = "bmp";  // bmp, png, jpeg or webp
    int quality = -1;           // the writer's quality, 1 to 100; -1 for the format's default
    bool lossless = false;      // WebP only
    bool help = false;
    bool version = false;
    QString dark;  // with --apply: the dark style's picture
    SlideshowOptions slideshow;
};


// Whether the frame's size comes from the screens of a display (and so needs a connection).
bool needsScreens(const CliOptions& options);

}  // namespace ordelux
