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

namespace ordelux {

enum class Scaling { None, Stretch, Fit, Fill };
enum class Placement { TopLeft, Centre, At };
// Where the frame's size comes from: the options, the primary screen, or every screen.
enum class SizeSource { Given, Screen, Screens };
// What lies wherever the picture does not reach.
enum class Backdrop { Colour, Blur };

struct CliOptions {
    QStringList inputs;
    QString output;             // a file for one input, a folder for several
    std::int32_t scr_w = 1024;  // as the window starts
    std::int32_t scr_h = 768;
    SizeSource sizeSource = SizeSource::Given;
    bool sizeGiven = false;           // --size WxH or --preset
    bool span = false;                // one wallpaper over the bounding box of every screen
    std::optional<int> autoCutValue;  // the window's tolerance scroll value, 1 to 400
    Scaling scaling = Scaling::None;
    Placement placement = Placement::TopLeft;
    std::int32_t place_x = 0;  // with Placement::At
    std::int32_t place_y = 0;
    int taskbarLifts = 0;
    bool crop = false;
    bool tile = false;
    Backdrop backdrop = Backdrop::Colour;
    QRgb backgroundColour = 0xff000000;  // black, as the window saves
    bool overwrite = false;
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
    // Filled once the screens are known: with span, each screen's rectangle within the frame.
    QList<QRect> spanParts;
};

// The options of these arguments (without the program's name), or what is wrong with them.
Result<CliOptions> parseCliArguments(const QStringList& arguments);

QString cliUsage();

// The file name extension of a format: "bmp", "png", "jpg", "webp".
QString formatExtension(const QByteArray& format);

// Whether the frame's size comes from the screens of a display (and so needs a connection).
bool needsScreens(const CliOptions& options);

}  // namespace ordelux
