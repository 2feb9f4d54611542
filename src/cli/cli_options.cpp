// Parsing the command line of ordelux-cli.
#include "cli/cli_options.h"

#include <QRegularExpression>
#include <cmath>

#include "placement/presets.h"
#include "surface/picture_file.h"

namespace {

// A whole number within [low, high], or none.
std::optional<qint64> wholeNumber(const QString& text, qint64 low, qint64 high) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace

QString cliUsage() {
    return QStringLiteral(
        "usage: ordelux-cli [options] PICTURE... -o OUTPUT\n"
        "Makes a wallpaper of an exact screen size from each picture (GIF, BMP, JPEG, PNG).\n"
        "\n"
        "  -o, --output PATH     the wallpaper file for one picture, or a folder for several\n"
        "  --size WxH            target size (default 1024x768)\n"
        "  --preset 1..8         one of the window's eight sizes, 640x480 to 1280x1024\n"
        "  --autocut PERCENT     trim uniform borders, tolerance 0.25 to 100 in quarter steps\n"
        "  --stretch             scale to the target size, aspect not kept\n"
        "  --fit                 scale keeping the aspect so that the whole picture fits\n"
        "  --fill                scale keeping the aspect so that the picture covers the frame\n"
        "  --place topleft|center|X,Y   where the picture goes (default topleft, or center\n"
        "                        after --fit or --fill)\n"
        "  --taskbar N           lift the picture by N x 29 dots\n"
        "  --crop                keep only the part inside the frame\n"
        "  --format bmp|png      the wallpaper's format (default bmp)\n"
        "  --overwrite           replace existing files\n"
        "  --jobs N              pictures worked on at once (default: the number of cores)\n"
        "  --quiet               no progress and no warnings\n"
        "  --help, --version\n"
        "Steps run in this order: autocut, stretch/fit/fill, place, taskbar, crop.\n"
        "Exit status: 0 all written, 1 some failed, 2 a usage error.\n");
}

Result<CliOptions> parseCliArguments(const QStringList& arguments) {
    using R = Result<CliOptions>;
    CliOptions options;
    bool placementGiven = false;
    bool sizeGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Options that take a value accept it as the next argument or after "=".
        QString name = argument;
        std::optional<QString> inlineValue;
        if (argument.startsWith(QLatin1String("--")) && argument.contains(QLatin1Char('='))) {
            name = argument.section(QLatin1Char('='), 0, 0);
            inlineValue = argument.section(QLatin1Char('='), 1);
        }
        const auto value = [&]() -> std::optional<QString> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        const auto missing = [&name] {
            return R::failure(name + QStringLiteral(" needs a value"));
        };

        if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
            options.help = true;
        } else if (name == QLatin1String("--version")) {
            options.version = true;
        } else if (name == QLatin1String("-o") || name == QLatin1String("--output")) {
            const auto v = value();
            if (!v || v->isEmpty()) return missing();
            options.output = *v;
        } else if (name == QLatin1String("--size") || name == QLatin1String("--preset")) {
            const auto v = value();
            if (!v) return missing();
            if (sizeGiven) return R::failure(QStringLiteral("give --size or --preset once"));
            sizeGiven = true;
            if (name == QLatin1String("--preset")) {
                const auto position = wholeNumber(*v, kFirstPreset, kLastPreset);
                if (!position)
                    return R::failure(QStringLiteral("--preset takes 1 to 8, not ") + *v);
                const auto preset = presetAt(int(*position));
                options.scr_w = preset->scr_w;
                options.scr_h = preset->scr_h;
            } else {
                static const QRegularExpression pattern(QStringLiteral("^(\\d+)[xX](\\d+)$"));
                const auto match = pattern.match(*v);
                // Every side up to the largest picture that loads, so the canvas fits in memory.
                const auto side = [&match](int group) {
                    return match.hasMatch() ? wholeNumber(match.captured(group), 1, kMaxPictureSide)
                                            : std::nullopt;
                };
                const auto w = side(1);
                const auto h = side(2);
                if (!w || !h)
                    return R::failure(QStringLiteral("--size takes WxH, 1 to %1 each, not ")
                                          .arg(kMaxPictureSide) +
                                      *v);
                options.scr_w = std::int32_t(*w);
                options.scr_h = std::int32_t(*h);
            }
        } else if (name == QLatin1String("--autocut")) {
            const auto v = value();
            if (!v) return missing();
            bool ok = false;
            const double percent = QString(*v).remove(QLatin1Char('%')).toDouble(&ok);
            const double quarters = percent * 4.0;
            if (!ok || quarters < 1.0 || quarters > 400.0 || quarters != std::floor(quarters))
                return R::failure(
                    QStringLiteral("--autocut takes 0.25 to 100 in quarter steps, not ") + *v);
            options.autoCutValue = int(quarters);
        } else if (name == QLatin1String("--stretch") || name == QLatin1String("--fit") ||
                   name == QLatin1String("--fill")) {
            if (options.scaling != Scaling::None)
                return R::failure(QStringLiteral("give only one of --stretch, --fit, --fill"));
            options.scaling = name == QLatin1String("--stretch") ? Scaling::Stretch
                              : name == QLatin1String("--fit")   ? Scaling::Fit
                                                                 : Scaling::Fill;
        } else if (name == QLatin1String("--place")) {
            const auto v = value();
            if (!v) return missing();
            placementGiven = true;
            if (*v == QLatin1String("topleft")) {
                options.placement = Placement::TopLeft;
            } else if (*v == QLatin1String("center") || *v == QLatin1String("centre")) {
                options.placement = Placement::Centre;
            } else {
                const QStringList xy = v->split(QLatin1Char(','));
                const qint64 low = std::numeric_limits<std::int32_t>::min();
                const qint64 high = std::numeric_limits<std::int32_t>::max();
                const auto x = xy.size() == 2 ? wholeNumber(xy[0], low, high) : std::nullopt;
                const auto y = xy.size() == 2 ? wholeNumber(xy[1], low, high) : std::nullopt;
                if (!x || !y)
                    return R::failure(QStringLiteral("--place takes topleft, center or X,Y, not ") +
                                      *v);
                options.placement = Placement::At;
                options.place_x = std::int32_t(*x);
                options.place_y = std::int32_t(*y);
            }
        } else if (name == QLatin1String("--taskbar")) {
            const auto v = value();
            if (!v) return missing();
            const auto n = wholeNumber(*v, 0, 1000000);
            if (!n)
                return R::failure(QStringLiteral("--taskbar takes a count 0 or more, not ") + *v);
            options.taskbarLifts = int(*n);
        } else if (name == QLatin1String("--crop")) {
            options.crop = true;
        } else if (name == QLatin1String("--overwrite")) {
            options.overwrite = true;
        } else if (name == QLatin1String("--quiet") || name == QLatin1String("-q")) {
            options.quiet = true;
        } else if (name == QLatin1String("--jobs") || name == QLatin1String("-j")) {
            const auto v = value();
            if (!v) return missing();
            const auto n = wholeNumber(*v, 1, 1024);
            if (!n) return R::failure(QStringLiteral("--jobs takes 1 to 1024, not ") + *v);
            options.jobs = int(*n);
        } else if (name == QLatin1String("--format")) {
            const auto v = value();
            if (!v) return missing();
            if (*v != QLatin1String("bmp") && *v != QLatin1String("png"))
                return R::failure(QStringLiteral("--format takes bmp or png, not ") + *v);
            options.format = v->toLatin1();
        } else if (argument == QLatin1String("--")) {
            options.inputs += arguments.mid(i + 1);
            break;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return R::failure(QStringLiteral("unknown option ") + argument);
        } else {
            options.inputs << argument;
        }
    }
    if (options.help || options.version) return R::success(options);
    if (options.inputs.isEmpty()) return R::failure(QStringLiteral("no picture given"));
    if (options.output.isEmpty()) return R::failure(QStringLiteral("no output given (-o)"));
    if (!placementGiven && (options.scaling == Scaling::Fit || options.scaling == Scaling::Fill))
        options.placement = Placement::Centre;
    return R::success(options);
}
