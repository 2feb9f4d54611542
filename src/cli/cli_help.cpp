// The help of ordelux-cli: every option with its description, grouped by step of the work (the
// parser takes its options from the same table), and the help text laid out from them.
#include "cli/cli_help.h"

#include "cli/cli_options.h"

namespace ordelux {

namespace {

QCommandLineOption option(const QStringList& names, const QString& description,
                          const QString& valueName = {}) {
    return valueName.isEmpty() ? QCommandLineOption(names, description)
                               : QCommandLineOption(names, description, valueName);
}

}  // namespace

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
          option({"lossless"}, "lossless WebP"), option({"overwrite"}, "replace existing files"),
          option({"skip-existing"},
                 "leave existing files as they are and count them as done, so that a batch "
                 "that was stopped can be run again to finish the rest")}},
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
                 "says otherwise; without -o it is kept under the user's data folder); with "
                 "--size screens one picture for each screen from left to right, or one for all"),
          option({"lock-screen"}, "with --apply: the lock screen's picture too"),
          option({"desktop"},
                 "the desktop to set it on, in place of the one the session names: gnome, "
                 "cinnamon, mate, xfce, kde, sway, hyprland, wlroots or x11",
                 "NAME")}},
        {QStringLiteral("Running"),
         {option({"j", "jobs"}, "pictures worked on at once (default: the number of cores)", "N"),
          option({"q", "quiet"}, "no progress and no warnings"), option({"h", "help"}, "this text"),
          option({"version"}, "the version")}},
    };
    return groups;
}

QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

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

}  // namespace ordelux
