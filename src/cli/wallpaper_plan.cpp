// The plan of an ordelux-cli run: its tasks, their outputs, the folders they go into.
#include "cli/wallpaper_plan.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <utility>

#include "cli/plan_error.h"
#include "desktops/applied_files.h"
#include "desktops/data_folder.h"
#include "imageio/encoders/written_format.h"
#include "imageio/file_path.h"
#include "imageio/picture_limits.h"

namespace ordelux {

namespace {

// Turns the parsed options of a run and the list of screens into tasks, each pairing an input with
// its output settings and its recipe. planWallpapers leads: it settles the output path and the
// frame size first, then asks outputPaths for one path per input, and with one wallpaper per
// screen passes each path through screenOutput. Nothing is written here, though examinePath is
// asked about the output path. The first problem found ends the plan with a failure and no tasks.
AtTheName atTheName(const CliOptions& options) {
    if (options.replaceOwnFileOnly) return AtTheName::ReplaceOwnOnly;
    return options.overwrite ? AtTheName::Replace : AtTheName::Keep;
}

}  // namespace

WallpaperOutput wallpaperOutput(const CliOptions& options, const QString& path) {
    return {path, options.format, options.quality, atTheName(options), options.skipExisting};
}

// A single input with an output that is not an existing folder counts as a file name, so a folder
// still to be made is recognised only when there are several inputs.
bool writesIntoFolder(const CliOptions& options) {
    return options.inputs.size() > 1 || examinePath(options.output) == PathKind::Directory;
}

Result<QStringList> outputPaths(const CliOptions& options) {
    using R = Result<QStringList>;
    if (!writesIntoFolder(options)) return R::success({options.output});
    QStringList paths;
    QSet<QString> taken;
    for (const QString& input : options.inputs) {
        const QString name = QFileInfo(input).completeBaseName() + QLatin1Char('.') +
                             usualExtensionOf(options.format);
        const QString path = QDir(options.output).filePath(name);
        // Only the base name and the written format make the name, so x/a.png and y/a.jpg meet at
        // the same path.
        if (taken.contains(path))
            return R::failure(aboutPath(PlanError::SharedOutput, path));
        taken.insert(path);
        paths << path;
    }
    return R::success(paths);
}

QString screenOutput(const QString& path, const QString& screenName) {
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    // A name holds 255 bytes: the screen's part (ASCII) is shortened to fit, keeping its end,
    // where names like HEADLESS-1 and HEADLESS-2 differ; the user's part is kept whole.
    constexpr qsizetype kNameBytes = 255;
    QString part = fileNamePart(screenName);
    // For wall.png the room is 255 - 4 - 1 - 4 = 246 bytes, the 1 being the hyphen.
    const qsizetype room =
        kNameBytes - nativePath(file.completeBaseName()).size() - 1 - nativePath(extension).size();
    if (part.size() > room && room > 0) part = part.right(room);
    const QString name = file.completeBaseName() + QLatin1Char('-') + part + extension;
    // QFileInfo gives "." as the path of a bare name; the test keeps such a name from gaining a
    // "./" in front.
    return path.contains(QLatin1Char('/')) ? file.path() + QLatin1Char('/') + name : name;
}

Result<QList<WallpaperTask>> planWallpapers(CliOptions options, const QList<ScreenArea>& screens) {
    using R = Result<QList<WallpaperTask>>;
    if (needsScreens(options) && screens.isEmpty())
        return R::failure(PlanError::NoScreen);
    // This must come before outputPaths, which reads options.output. The options are a copy, so
    // the caller's stay as they were.
    if (options.apply && options.output.isEmpty()) {
        // A place of its own that the desktop can still read after a restart.
        options.output = appliedWallpaperPath(options.format);
        options.overwrite = true;
        options.replaceOwnFileOnly = true;
    }
    if (options.span) {
        const QRect box = boundingBox(screens);
        // Parts are counted from the box's corner, as screens may lie at negative positions:
        // 1920x1080 screens at x = -1920 and x = 0 give a 3840x1080 frame with parts at 0 and
        // 1920.
        for (const ScreenArea& screen : screens)
            options.recipe.spanParts << screen.rect.translated(-box.topLeft());
        options.recipe.scr_w = box.width();
        options.recipe.scr_h = box.height();
    } else if (options.sizeSource != SizeSource::Given) {
        options.recipe.scr_w = screens[0].rect.width();
        options.recipe.scr_h = screens[0].rect.height();
    }
    if (options.recipe.scr_w > kMaxPictureSide || options.recipe.scr_h > kMaxPictureSide) {
        Failure tooLarge(PlanError::FrameTooLarge);
        tooLarge.width = options.recipe.scr_w;
        tooLarge.height = options.recipe.scr_h;
        return R::failure(std::move(tooLarge));
    }
    const Result<QStringList> outputs = outputPaths(options);
    if (!outputs.ok()) return R::failure(outputs.error);

    const QStringList& inputs = options.inputs;
    QList<WallpaperTask> tasks;
    tasks.reserve(inputs.size() * (options.sizeSource == SizeSource::Screens ? screens.size() : 1));
    if (options.sizeSource != SizeSource::Screens) {
        for (qsizetype i = 0; i < inputs.size(); ++i)
            tasks.append(
                {inputs.at(i), wallpaperOutput(options, outputs.value.at(i)), options.recipe});
        return R::success(tasks);
    }
    // Distinct outputs can still meet once screen names are added: a.png on screen b-c and a-b.png
    // on screen c both become a-b-c.png.
    QSet<QString> taken;
    for (qsizetype i = 0; i < inputs.size(); ++i)
        for (const ScreenArea& screen : screens) {
            WallpaperRecipe forScreen = options.recipe;
            forScreen.scr_w = screen.rect.width();
            forScreen.scr_h = screen.rect.height();
            const QString path = screenOutput(outputs.value.at(i), screen.name);
            if (taken.contains(path)) return R::failure(aboutPath(PlanError::SharedScreenOutput, path));
            taken.insert(path);
            tasks.append({inputs.at(i), wallpaperOutput(options, path), forScreen});
        }
    return R::success(tasks);
}

}  // namespace ordelux
