// The command line of ordelux-cli: what it is asked to do, parsed and checked.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "surface/result.h"

enum class Scaling { None, Stretch, Fit, Fill };
enum class Placement { TopLeft, Centre, At };

struct CliOptions {
    QStringList inputs;
    QString output;             // a file for one input, a folder for several
    std::int32_t scr_w = 1024;  // as the window starts
    std::int32_t scr_h = 768;
    std::optional<int> autoCutValue;  // the window's tolerance scroll value, 1 to 400
    Scaling scaling = Scaling::None;
    Placement placement = Placement::TopLeft;
    std::int32_t place_x = 0;  // with Placement::At
    std::int32_t place_y = 0;
    int taskbarLifts = 0;
    bool crop = false;
    bool overwrite = false;
    int jobs = 0;  // 0: the number of cores
    bool quiet = false;
    QByteArray format = "bmp";
    bool help = false;
    bool version = false;
};

// The options of these arguments (without the program's name), or what is wrong with them.
Result<CliOptions> parseCliArguments(const QStringList& arguments);

QString cliUsage();
