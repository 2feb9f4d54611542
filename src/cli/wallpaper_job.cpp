// One picture of ordelux-cli, and the plan of a run.
#include "cli/wallpaper_job.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/batch.h"
#include "cli/cli_words.h"
#include "imageio/file_path.h"
#include "imageio/picture_limits.h"
#include "imageio/picture_writer.h"
#include "wallpaper/shrink_on_load.h"
#include "wallpaper/streamed_wallpaper.h"

namespace ordelux {

// Makes one wallpaper file out of one picture, and turns the options of a run into the list of
// such tasks. planWallpapers settles the place of the output and the size of the frame, takes a
// path for each input from outputPaths, splits it by screen through screenOutput where each screen
// gets its own wallpaper, and gives every task its own options. writeWallpaper carries out one
// picture: it tests the name, the format and the input, makes the wallpaper from bands or from a
// whole load, then saves it. Failures come back already worded, while warnings stay values until
// warningText words them.
QString warningText(WallpaperWarning warning) {
    switch (warning) {
        case WallpaperWarning::NoBorderToCut:
            return CliWords::tr("auto cut found no border to cut; kept the whole picture");
        case WallpaperWarning::NothingInsideFrame:
            return CliWords::tr("nothing of the picture lies inside the frame; not cropped");
        case WallpaperWarning::ColourProfileIgnored:
            return CliWords::tr(
                "its colour profile is damaged or unusable; its colours were taken as sRGB");
        case WallpaperWarning::HdrPrimariesAssumed:
            return CliWords::tr(
                "its HDR colours name no primaries known here; they were tone-mapped as BT.2020");
    }
    return {};
}

// Asked once wallpaper.ok() is false; for a wallpaper without a failure the text is empty. The
// size named is failedSize, since there may be no picture to measure.
QString failureText(const Wallpaper& wallpaper) {
    const QSize size = wallpaper.failedSize;
    switch (wallpaper.failure) {
        case WallpaperFailure::None:
            break;
        case WallpaperFailure::NoMemory:
            return CliWords::tr("not enough memory for a wallpaper of %1x%2")
                .arg(size.width())
                .arg(size.height());
        case WallpaperFailure::ScaledTooLarge:
            // The one argument kMaxPictureSide fills both places of %3, so the limit reads as a
            // square.
            return CliWords::tr(
                       "the picture scaled to %1x%2 would be larger than the largest that "
                       "loads (%3x%3 dots)")
                .arg(size.width())
                .arg(size.height())
                .arg(kMaxPictureSide);
    }
    return {};
}

// Works from a header already read and never opens the file, so writeWallpaper can pass its own on
// to loadForWallpaper without a second read.
int decodeShrink(const PictureHeader& header, const CliOptions& options) {
    return loadDenominator(options.recipe, header.format == PictureFormat::Jpeg,
                           header.uprightSize());
}

// For a caller that has only the path: the header is read here first.
int decodeShrink(const QString& input, const CliOptions& options) {
    return decodeShrink(readPictureHeader(input), options);
}

namespace {

// Why an input cannot be read, before its load says it in the loader's own words; empty when
// something is there.
QString missingInput(const QString& input) {
    switch (examinePath(input)) {
        case PathKind::Missing:
            return failureWords(LoadError::Missing);
        case PathKind::TooLong:
            return failureWords(LoadError::PathTooLong);
        case PathKind::Unreachable:
            return failureWords(LoadError::Unreachable);
        // A folder lands here too and counts as something there; the load then says what is wrong
        // with it.
        default:
            return {};
    }
}

QString existsReason(const QString& output) {
    return CliWords::tr("%1 exists (give --overwrite to replace it, or --skip-existing to keep it)")
        .arg(displayedPath(output));
}

// replaceOwnFileOnly is asked first because planWallpapers sets it together with overwrite; the
// other way round, the narrower rule would never take effect.
AtTheName atTheName(const CliOptions& options) {
    if (options.replaceOwnFileOnly) return AtTheName::ReplaceOwnOnly;
    return options.overwrite ? AtTheName::Replace : AtTheName::Keep;
}

}  // namespace

// The header must be that of the input. `warnings` is replaced, not added to, and stays untouched
// when the run ends before a wallpaper is made. `skipped` may be null; it is true only along with
// a success that wrote nothing.
Status writeWallpaper(const QString& input, const PictureHeader& header, const QString& output,
                      const CliOptions& options, int threads, QList<WallpaperWarning>& warnings,
                      bool* skipped) {
    const WallpaperRecipe& recipe = options.recipe;
    if (skipped) *skipped = false;
    // Looked at first so that no work is done for a name that is taken; the writer's own check
    // at the very end is the one that holds when two runs race.
    if (atTheName(options) == AtTheName::Keep) {
        const PathKind there = examinePath(output);
        // Only a finished file counts as done; anything else there gets the writer's reason.
        if (options.skipExisting && there == PathKind::File) {
            if (skipped) *skipped = true;
            return Status::success();
        }
        // With skipExisting, a folder at the output name passes this test as well, so the picture
        // is made before the writer refuses the name.
        if (!options.skipExisting && !nothingAt(there))
            return Status::failure(existsReason(output));
    }
    // This and the next test need only the options, so a format that cannot be written costs no
    // decoding.
    if (options.format == "bmp" && !fitsInBmp(recipe.scr_w, recipe.scr_h))
        return Status::failure(CliWords::tr("a BMP of %1x%2 exceeds the format's limits")
                                   .arg(recipe.scr_w)
                                   .arg(recipe.scr_h));
    if (!canWriteFormat(options.format))
        return Status::failure(
            CliWords::tr(
                "this system cannot write %1 files (Qt's image format plugins are missing)")
                .arg(QString::fromLatin1(options.format.toUpper())));
    if (const QString missing = missingInput(input); !missing.isEmpty())
        return Status::failure(missing);
    // Where the steps allow, the photo is decoded in bands straight into the scaling and never
    // held whole; otherwise (and for every failure, told in the whole load's words) it is.
    std::optional<Wallpaper> streamed = streamedWallpaper(input, header, recipe, threads);
    // An empty success to start with: when the picture was streamed it stays so, and adds no
    // warnings of its own below.
    Result<PictureForWallpaper> loaded = Result<PictureForWallpaper>::success({});
    if (!streamed) {
        loaded = loadForWallpaper(input, decodeShrink(header, options), header.size, threads);
        if (!loaded.ok())
            return Status::failure(CliWords::tr("cannot load: %1").arg(failureWords(loaded.error)));
    }
    // fullSize goes along because the picture may have been decoded smaller than the file's own
    // size.
    const Wallpaper wallpaper =
        streamed ? std::move(*streamed)
                 : makeWallpaper(loaded.value.picture, recipe, threads, loaded.value.fullSize);
    // The decoded photo is let go while the file is written, unless the wallpaper is a part of
    // it (then only that is written: the photo's memory was needed for the steps anyway).
    loaded.value.picture = QImage();
    // Set before the failure is tested, so a wallpaper that could not be made still hands over its
    // warnings.
    warnings = loaded.value.warnings + wallpaper.warnings;
    if (!wallpaper.ok()) return Status::failure(failureText(wallpaper));
    bool nameTaken = false;
    const Status saved = SavePicture(wallpaper.picture, output, options.format.constData(),
                                     options.quality, atTheName(options), &nameTaken);
    // Tested before saved.ok(), so that a name taken meanwhile is told as existing, or counted as
    // skipped, and not as a failed write.
    if (nameTaken) {
        // Another run put its file there while this one worked.
        if (!options.skipExisting) return Status::failure(existsReason(output));
        if (skipped) *skipped = true;
        return Status::success();
    }
    if (!saved.ok())
        return Status::failure(CliWords::tr("cannot write %1: %2")
                                   .arg(displayedPath(output), failureWords(saved.error)));
    return Status::success();
}

// Several inputs mean a folder even when none is there yet; a single one does only if the folder
// exists now. With the output "out" missing, one picture becomes the file "out", two go inside it.
bool writesIntoFolder(const CliOptions& options) {
    return options.inputs.size() > 1 || examinePath(options.output) == PathKind::Directory;
}

Status makeFolder(const QString& folder, unsigned mode) {
    // The result is an errno value, 0 for success; the common ones get words of their own.
    const int error = makeFolders(folder, mode);
    if (error == 0) return Status::success();
    QString why;
    switch (error) {
        case EACCES:
        case EPERM:
            why = CliWords::tr("no permission to make a folder there");
            break;
        case ENOTDIR:
            why = CliWords::tr("a file that is not a folder stands on its way");
            break;
        case EROFS:
            why = CliWords::tr("the place is read-only");
            break;
        case ENOSPC:
        case EDQUOT:
            why = CliWords::tr("the disk is full");
            break;
        case ENAMETOOLONG:
            why = CliWords::tr("the path is too long");
            break;
        default:
            // strerror answers in the encoding of the locale, not surely UTF-8.
            why = QString::fromLocal8Bit(std::strerror(error));
            break;
    }
    return Status::failure(
        CliWords::tr("cannot make the folder %1: %2").arg(displayedPath(folder), why));
}

// The paths match the inputs in number and order; planWallpapers pairs them by index.
Result<QStringList> outputPaths(const CliOptions& options) {
    using R = Result<QStringList>;
    if (!writesIntoFolder(options)) return R::success({options.output});
    QStringList paths;
    QSet<QString> taken;
    for (const QString& input : options.inputs) {
        // Only the last suffix is exchanged: "sea.old.jpg" keeps "sea.old" before the new
        // extension.
        const QString name = QFileInfo(input).completeBaseName() + QLatin1Char('.') +
                             formatExtension(options.format);
        const QString path = QDir(options.output).filePath(name);
        // Inputs from different folders can share a name: x/sea.jpg and y/sea.png would end in the
        // same file, so the run is refused before anything is written.
        if (taken.contains(path))
            return R::failure(
                CliWords::tr("two pictures would both be written to %1").arg(displayedPath(path)));
        taken.insert(path);
        paths << path;
    }
    return R::success(paths);
}

// Puts the screen's name before the suffix: "out/sea.png" on a screen DP-1 gives
// "out/sea-DP-1.png", if fileNamePart leaves that name as it is.
QString screenOutput(const QString& path, const QString& screenName) {
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    const QString name = file.completeBaseName() + QLatin1Char('-') + fileNamePart(screenName) +
                         (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    // For a bare name QFileInfo::path() is ".", so it is returned without a folder to keep it from
    // becoming "./name".
    return path.contains(QLatin1Char('/')) ? file.path() + QLatin1Char('/') + name : name;
}

// One fixed name for each format. The slideshow takes its data folder from this path, so moving it
// moves the turn files too.
QString appliedWallpaperPath(const QByteArray& format) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/ordelux/wallpaper.") + formatExtension(format);
}

Result<QList<WallpaperTask>> planWallpapers(CliOptions options, const QList<ScreenArea>& screens) {
    using R = Result<QList<WallpaperTask>>;
    // The frame sizes below, screens[0] above all, need at least one screen.
    if (needsScreens(options) && screens.isEmpty())
        return R::failure(CliWords::tr("no screen to take the size from"));
    if (options.apply && options.output.isEmpty()) {
        // A place of its own that the desktop can still read after a restart.
        options.output = appliedWallpaperPath(options.format);
        // The name is the same at each run, so without this the second run would stop at the first
        // one's file.
        options.overwrite = true;
        options.replaceOwnFileOnly = true;
    }
    if (options.span) {
        const QRect box = boundingBox(screens);
        // Parts are counted from the corner of the box, as screens may lie at negative places:
        // 1920x1080 at (-1920,0) beside 2560x1440 at (0,0) gives parts at (0,0) and (1920,0) in a
        // frame of 4480x1440.
        for (const ScreenArea& screen : screens)
            options.recipe.spanParts << screen.rect.translated(-box.topLeft());
        options.recipe.scr_w = box.width();
        options.recipe.scr_h = box.height();
    } else if (options.sizeSource != SizeSource::Given) {
        // The first screen sets the size; with SizeSource::Screens the last loop replaces it for
        // each screen.
        options.recipe.scr_w = screens[0].rect.width();
        options.recipe.scr_h = screens[0].rect.height();
    }
    // A span can pass the limit although each of its screens is within it.
    if (options.recipe.scr_w > kMaxPictureSide || options.recipe.scr_h > kMaxPictureSide)
        return R::failure(CliWords::tr("the screens make a frame of %1x%2, beyond %3 a side")
                              .arg(options.recipe.scr_w)
                              .arg(options.recipe.scr_h)
                              .arg(kMaxPictureSide));
    // Has to come before the inputs are moved out of the options, since outputPaths reads them
    // there.
    const Result<QStringList> outputs = outputPaths(options);
    if (!outputs.ok()) return R::failure(outputs.error);

    // One list of inputs for the whole run: a task's options never carry a copy of it (that
    // made a batch's memory grow with the square of its length), and the list is only read.
    const QStringList inputs = std::exchange(options.inputs, {});
    QList<WallpaperTask> tasks;
    tasks.reserve(inputs.size() * (options.sizeSource == SizeSource::Screens ? screens.size() : 1));
    if (options.sizeSource != SizeSource::Screens) {
        for (qsizetype i = 0; i < inputs.size(); ++i)
            tasks.append({inputs.at(i), outputs.value.at(i), options});
        return R::success(tasks);
    }
    // Adding screen names can make different pictures clash again: "a" on screen "b-c" and "a-b"
    // on screen "c" both become "a-b-c".
    QSet<QString> taken;
    for (qsizetype i = 0; i < inputs.size(); ++i)
        for (const ScreenArea& screen : screens) {
            // A copy for each screen, so that one screen's size does not reach another's task; the
            // list of inputs in it is already empty.
            CliOptions forScreen = options;
            forScreen.recipe.scr_w = screen.rect.width();
            forScreen.recipe.scr_h = screen.rect.height();
            const QString path = screenOutput(outputs.value.at(i), screen.name);
            if (taken.contains(path))
                return R::failure(CliWords::tr("two wallpapers would both be written to %1")
                                      .arg(displayedPath(path)));
            taken.insert(path);
            tasks.append({inputs.at(i), path, forScreen});
        }
    return R::success(tasks);
}

}  // namespace ordelux
