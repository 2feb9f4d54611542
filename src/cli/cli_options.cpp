// Parsing the command line of ordelux-cli with QCommandLineParser.
#include "cli/cli_options.h"

#include <QColor>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "imageio/picture_limits.h"
#include "imageio/picture_writer.h"
#include "placement/presets.h"

namespace ordelux {

namespace {

// A whole number within [low, high], or none.
std::optional<qint64> wholeNumber(const QString& text, qint64 low, qint64 high) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

// The options in the order the help shows them, each group one step of the work.
struct OptionGroup {
    QString title;
    QList<QCommandLineOption> options;
};

QCommandLineOption option(const QStringList& names, const QString& description,
                          const QString& valueName = {}) {
    return valueName.isEmpty() ? QCommandLineOption(names, description)
                               : QCommandLineOption(names, description, valueName);
}

const QList<OptionGroup>& optionGroups() {
    static const QList<OptionGroup> groups{
        {QStringLiteral("Output"),
         {option({"o", "output"},
                 "the wallpaper file for one picture, or a folder for several; the format follows "
                 "the extension (.bmp, .png, .jpg, .jpeg, .webp)",
                 "PATH"),
          option({"format"}, "the format where the name does not say it (default bmp)",
                 "bmp|png|jpeg|webp"),
          option({"quality"}, "JPEG or WebP quality (default 90; WebP at 100 is lossless)",
                 "1..100"),
          option({"lossless"}, "lossless WebP"), option({"overwrite"}, "replace existing files")}},
        {QStringLiteral("Size of the frame"),
         {option({"size"},
                 "target size; screen: the primary screen of this display, in physical pixels; "
                 "screens: one wallpaper per screen, named after it (default 1024x768)",
                 "WxH|screen|screens"),
          option({"preset"}, "one of the window's eight sizes, 640x480 to 1280x1024", "1..8"),
          option({"span"},
                 "one wallpaper over the bounding box of all screens, each screen's part made "
                 "on its own")}},
        {QStringLiteral("1. Trim"),
         {option({"autocut"}, "trim uniform borders, tolerance 0.25 to 100 in quarter steps",
                 "PERCENT")}},
        {QStringLiteral("2. Scale"),
         {option({"stretch"}, "scale to the target size, aspect not kept"),
          option({"fit"}, "scale keeping the aspect so that the whole picture fits"),
          option({"fill"}, "scale keeping the aspect so that the picture covers the frame")}},
        {QStringLiteral("3. Place"),
         {option({"place"},
                 "where the picture goes (default topleft, or center after --fit or --fill)",
                 "topleft|center|X,Y"),
          option({"taskbar"}, "lift the picture by N x 29 dots", "N")}},
        {QStringLiteral("4. Crop"), {option({"crop"}, "keep only the part inside the frame")}},
        {QStringLiteral("5. Compose"),
         {option({"tile"}, "repeat the picture from its place in both directions"),
          option({"background"},
                 "what shows where the picture does not reach: #rrggbb, #rgb, an SVG colour "
                 "name, or blur (the picture itself, blurred and darkened; default black)",
                 "COLOR|blur")}},
        {QStringLiteral("Desktop"),
         {option({"apply"},
                 "put the wallpaper on this desktop (made at the screen's size unless --size "
                 "says otherwise; without -o it is kept under the user's data folder)")}},
        {QStringLiteral("Running"),
         {option({"j", "jobs"}, "pictures worked on at once (default: the number of cores)", "N"),
          option({"q", "quiet"}, "no progress and no warnings"), option({"h", "help"}, "this text"),
          option({"version"}, "the version")}},
    };
    return groups;
}

std::optional<QRgb> colourNamed(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$"));
    const bool named = text != QLatin1String("transparent") &&
                       QColor::colorNames().contains(text, Qt::CaseInsensitive);
    if (!hex.match(text).hasMatch() && !named) return std::nullopt;
    return QColor(text).rgb();
}

// The option's name as the user typed it: one letter with one dash, else two.
QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

}  // namespace

QString cliUsage() {
    QString text = QStringLiteral(
        "usage: ordelux-cli [options] PICTURE... -o OUTPUT\n"
        "       ordelux-cli [options] PICTURE --apply\n"
        "Makes a wallpaper of an exact screen size from each picture (GIF, BMP, JPEG, PNG, "
        "WebP).\n");
    for (const OptionGroup& group : optionGroups()) {
        text += QLatin1Char('\n') + group.title + QStringLiteral(":\n");
        for (const QCommandLineOption& o : group.options) {
            QStringList names;
            for (const QString& name : o.names()) names << dashed(name);
            QString line = QStringLiteral("  ") + names.join(QStringLiteral(", "));
            if (!o.valueName().isEmpty()) line += QLatin1Char(' ') + o.valueName();
            // Descriptions in a column of their own, wrapped within the line's width.
            constexpr int kColumn = 30;
            constexpr int kWidth = 98;
            if (line.size() >= kColumn) {
                text += line + QLatin1Char('\n');
                line.clear();
            }
            line = line.leftJustified(kColumn - 1);
            for (const QString& word : o.description().split(QLatin1Char(' '))) {
                if (line.size() + 1 + word.size() > kWidth) {
                    text += line + QLatin1Char('\n');
                    line = QString(kColumn - 1, QLatin1Char(' '));
                }
                line += QLatin1Char(' ') + word;
            }
            text += line + QLatin1Char('\n');
        }
    }
    text += QStringLiteral(
        "\nSteps run in this order: autocut, stretch/fit/fill, place, taskbar, crop, compose.\n"
        "Exit status: 0 all written (and applied), 1 some failed, 2 a usage error.\n");
    return text;
}

QString formatExtension(const QByteArray& format) {
    return format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
}

bool needsScreens(const CliOptions& options) {
    return options.sizeSource != SizeSource::Given || options.span;
}

Result<CliOptions> parseCliArguments(const QStringList& arguments) {
    using R = Result<CliOptions>;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addPositionalArgument(QStringLiteral("PICTURE"), QStringLiteral("pictures to work on"));
    for (const OptionGroup& group : optionGroups()) parser.addOptions(group.options);
    if (!parser.parse(QStringList{QStringLiteral("ordelux-cli")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return R::failure(QStringLiteral("unknown option ") + dashed(unknown[0]));
        return R::failure(parser.errorText());
    }

    CliOptions options;
    options.help = parser.isSet(QStringLiteral("help"));
    options.version = parser.isSet(QStringLiteral("version"));
    options.inputs = parser.positionalArguments();
    const auto given = [&parser](const char* name) {
        return parser.isSet(QString::fromLatin1(name));
    };
    const auto value = [&parser](const char* name) {
        return parser.value(QString::fromLatin1(name));
    };

    if (given("output")) {
        options.output = value("output");
        if (options.output.isEmpty()) return R::failure(QStringLiteral("--output needs a value"));
    }

    const int sizeCount = int(parser.values(QStringLiteral("size")).size() +
                              parser.values(QStringLiteral("preset")).size());
    if (sizeCount > 1) return R::failure(QStringLiteral("give --size or --preset once"));
    if (given("preset")) {
        const QString v = value("preset");
        const auto position = wholeNumber(v, kFirstPreset, kLastPreset);
        if (!position) return R::failure(QStringLiteral("--preset takes 1 to 8, not ") + v);
        const auto preset = presetAt(int(*position));
        options.scr_w = preset->scr_w;
        options.scr_h = preset->scr_h;
        options.sizeGiven = true;
    } else if (given("size")) {
        const QString v = value("size");
        if (v == QLatin1String("screen")) {
            options.sizeSource = SizeSource::Screen;
        } else if (v == QLatin1String("screens")) {
            options.sizeSource = SizeSource::Screens;
        } else {
            static const QRegularExpression pattern(QStringLiteral("^(\\d+)[xX](\\d+)$"));
            const auto match = pattern.match(v);
            // Every side up to the largest picture that loads, so the canvas fits in memory.
            const auto side = [&match](int group) {
                return match.hasMatch() ? wholeNumber(match.captured(group), 1, kMaxPictureSide)
                                        : std::nullopt;
            };
            const auto w = side(1);
            const auto h = side(2);
            if (!w || !h)
                return R::failure(
                    QStringLiteral("--size takes WxH, 1 to %1 each, screen or screens, not ")
                        .arg(kMaxPictureSide) +
                    v);
            options.scr_w = std::int32_t(*w);
            options.scr_h = std::int32_t(*h);
            options.sizeGiven = true;
        }
    }
    options.span = given("span");
    if (options.span && sizeCount > 0)
        return R::failure(
            QStringLiteral("--span takes its size from the screens; give no --size or --preset"));

    if (given("autocut")) {
        const QString v = value("autocut");
        bool ok = false;
        const double percent = QString(v).remove(QLatin1Char('%')).toDouble(&ok);
        const double quarters = percent * 4.0;
        if (!ok || quarters < 1.0 || quarters > 400.0 || quarters != std::floor(quarters))
            return R::failure(QStringLiteral("--autocut takes 0.25 to 100 in quarter steps, not ") +
                              v);
        options.autoCutValue = int(quarters);
    }

    int scalings = 0;
    for (const auto& [name, scaling] :
         {std::pair{"stretch", Scaling::Stretch}, std::pair{"fit", Scaling::Fit},
          std::pair{"fill", Scaling::Fill}}) {
        if (!given(name)) continue;
        scalings += int(parser.optionNames().count(QString::fromLatin1(name)));
        options.scaling = scaling;
    }
    if (scalings > 1)
        return R::failure(QStringLiteral("give only one of --stretch, --fit, --fill"));

    const bool placementGiven = given("place");
    if (placementGiven) {
        const QString v = value("place");
        if (v == QLatin1String("topleft")) {
            options.placement = Placement::TopLeft;
        } else if (v == QLatin1String("center") || v == QLatin1String("centre")) {
            options.placement = Placement::Centre;
        } else {
            const QStringList xy = v.split(QLatin1Char(','));
            const qint64 low = std::numeric_limits<std::int32_t>::min();
            const qint64 high = std::numeric_limits<std::int32_t>::max();
            const auto x = xy.size() == 2 ? wholeNumber(xy[0], low, high) : std::nullopt;
            const auto y = xy.size() == 2 ? wholeNumber(xy[1], low, high) : std::nullopt;
            if (!x || !y)
                return R::failure(QStringLiteral("--place takes topleft, center or X,Y, not ") + v);
            options.placement = Placement::At;
            options.place_x = std::int32_t(*x);
            options.place_y = std::int32_t(*y);
        }
    }
    if (given("taskbar")) {
        const QString v = value("taskbar");
        const auto n = wholeNumber(v, 0, 1000000);
        if (!n) return R::failure(QStringLiteral("--taskbar takes a count 0 or more, not ") + v);
        options.taskbarLifts = int(*n);
    }
    options.crop = given("crop");

    options.tile = given("tile");
    if (given("background")) {
        const QString v = value("background");
        if (options.tile)
            return R::failure(
                QStringLiteral("--tile covers the whole frame; give no --background"));
        if (v == QLatin1String("blur")) {
            options.backdrop = Backdrop::Blur;
        } else if (const auto colour = colourNamed(v)) {
            options.backgroundColour = *colour;
        } else {
            return R::failure(
                QStringLiteral(
                    "--background takes #rrggbb, #rgb, an SVG colour name or blur, not ") +
                v);
        }
    }

    options.overwrite = given("overwrite");
    options.apply = given("apply");
    options.quiet = given("quiet");
    if (given("jobs")) {
        const QString v = value("jobs");
        const auto n = wholeNumber(v, 1, 1024);
        if (!n) return R::failure(QStringLiteral("--jobs takes 1 to 1024, not ") + v);
        options.jobs = int(*n);
    }

    // The format: --format, else the output file's extension, else BMP.
    const QString known = QStringLiteral("bmp, png, jpg, jpeg, webp");
    std::optional<QByteArray> chosen;
    if (given("format")) {
        chosen = writtenFormatNamed(value("format"));
        if (!chosen)
            return R::failure(QStringLiteral("--format takes bmp, png, jpeg or webp, not ") +
                              value("format"));
    }
    const bool outputIsFile = !options.output.isEmpty() && options.inputs.size() <= 1 &&
                              !QFileInfo(options.output).isDir();
    const QString suffix = outputIsFile ? QFileInfo(options.output).suffix() : QString();
    if (!suffix.isEmpty()) {
        const auto named = writtenFormatNamed(suffix);
        if (named && chosen && *named != *chosen)
            return R::failure(QStringLiteral("--format %1 does not match the name %2")
                                  .arg(QString::fromLatin1(*chosen), options.output));
        if (!named && !chosen)
            return R::failure(
                QStringLiteral("unknown extension .%1 of %2; known: %3 (or give --format)")
                    .arg(suffix, options.output, known));
        if (named) chosen = named;
    }
    options.format = chosen.value_or(QByteArray("bmp"));

    const bool lossy = options.format == "jpeg" || options.format == "webp";
    if (given("quality")) {
        const QString v = value("quality");
        const auto q = wholeNumber(v, 1, 100);
        if (!q) return R::failure(QStringLiteral("--quality takes 1 to 100, not ") + v);
        if (!lossy)
            return R::failure(QStringLiteral("--quality is for jpeg and webp, not ") +
                              QString::fromLatin1(options.format));
        options.quality = int(*q);
    }
    if (given("lossless")) {
        if (options.format != "webp")
            return R::failure(QStringLiteral("--lossless is for webp, not ") +
                              QString::fromLatin1(options.format));
        if (given("quality"))
            return R::failure(QStringLiteral("give --quality or --lossless, not both"));
        options.lossless = true;
    }
    // Qt's WebP writer is lossless exactly at quality 100.
    if (options.lossless) options.quality = 100;
    if (lossy && options.quality < 0) options.quality = 90;

    if (options.help || options.version) return R::success(options);
    if (options.inputs.isEmpty()) return R::failure(QStringLiteral("no picture given"));
    if (options.apply) {
        if (options.inputs.size() > 1)
            return R::failure(QStringLiteral("--apply takes one picture"));
        if (options.sizeSource == SizeSource::Screens)
            return R::failure(
                QStringLiteral("--apply puts one wallpaper on the desktop; use --span "
                               "rather than --size screens"));
        if (!options.sizeGiven && !options.span) options.sizeSource = SizeSource::Screen;
    } else if (options.output.isEmpty()) {
        return R::failure(QStringLiteral("no output given (-o)"));
    }
    if (!placementGiven && (options.scaling == Scaling::Fit || options.scaling == Scaling::Fill))
        options.placement = Placement::Centre;
    return R::success(options);
}

}  // namespace ordelux
