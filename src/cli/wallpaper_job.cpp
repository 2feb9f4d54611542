// One picture of ordelux-cli.
#include "cli/wallpaper_job.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSet>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/batch.h"
#include "imageio/file_path.h"
#include "imageio/picture_loader.h"
#include "imageio/picture_writer.h"
#include "picture_ops/auto_cut.h"
#include "picture_ops/compose.h"
#include "picture_ops/composition.h"
#include "picture_ops/crop.h"
#include "picture_ops/fit_fill.h"
#include "picture_ops/shrink_on_load.h"
#include "picture_ops/stretch.h"
#include "placement/quick_placement.h"
#include "surface/surface.h"

namespace ordelux {

namespace {

// The size a picture of this size is scaled to, or nothing without scaling.
QSize scaledSize(Scaling scaling, QSize picture, QSize frame) {
    switch (scaling) {
        case Scaling::None:
            break;
        case Scaling::Stretch:
            return frame;
        case Scaling::Fit:
            return fitSize(picture, frame);
        case Scaling::Fill:
            return fillSize(picture, frame);
    }
    return {};
}

const QString kNoMemory = QStringLiteral("not enough memory for a wallpaper of %1x%2");

// The auto cut, when asked: it depends on the picture alone, so a spanned wallpaper's parts
// share one scan.
QImage trimmedPicture(const QImage& picture, const CliOptions& options, QStringList& warnings) {
    if (!options.autoCutValue) return picture;
    SilentCutObserver observer;
    const auto edges = scanEdges(picture, autoCutTolerance(*options.autoCutValue), observer);
    if (edges) return cutToEdges(picture, *edges);
    warnings << QStringLiteral("auto cut found no border to cut; kept the whole picture");
    return picture;
}

// The steps after the auto cut up to the placement and the composition, for one frame, or why
// there is none.
Result<QImage> makeFrame(const QImage& trimmed, const CliOptions& options, QStringList& warnings,
                         QSize fullSize) {
    WorkState state;
    state.img = trimmed;
    state.img_w = trimmed.width();
    state.img_h = trimmed.height();
    state.scr_w = options.scr_w;
    state.scr_h = options.scr_h;

    // The blurred backdrop is the trimmed picture as a whole, whatever the steps after make of it.
    // A thin picture filling a wide frame would ask for gigabytes: refused as the window does.
    const QSize scaledTo =
        scaledSize(options.scaling, fullSize.isValid() ? fullSize : state.img.size(),
                   QSize(state.scr_w, state.scr_h));
    if (scaledTo.isValid() && !scaledSizeAllowed(scaledTo))
        return Result<QImage>::failure(
            QStringLiteral("the picture scaled to %1x%2 would be larger than the largest that "
                           "loads (%3x%3 dots)")
                .arg(scaledTo.width())
                .arg(scaledTo.height())
                .arg(kMaxPictureSide));
    bool scaled = true;
    switch (options.scaling) {
        case Scaling::None:
            break;
        case Scaling::Stretch:
            scaled = stretchToTarget(state);
            break;
        case Scaling::Fit:
            scaled = scaleToFit(state, fullSize);
            break;
        case Scaling::Fill:
            scaled = scaleToFill(state, fullSize);
            break;
    }
    if (!scaled) return Result<QImage>::failure(kNoMemory.arg(state.scr_w).arg(state.scr_h));
    switch (options.placement) {
        case Placement::TopLeft:
            placeTopLeft(state);
            break;
        case Placement::Centre:
            placeCentre(state);
            break;
        case Placement::At:
            state.pos_x = options.place_x;
            state.pos_y = options.place_y;
            break;
    }
    for (int lift = 0; lift < options.taskbarLifts; ++lift) liftForTaskbar(state);
    if (options.crop && !cropToFrame(state))
        warnings << QStringLiteral("nothing of the picture lies inside the frame; not cropped");
    QImage wallpaper;
    if (options.tile)
        wallpaper = tiledWallpaper(state.img, state.scr_w, state.scr_h, state.pos_x, state.pos_y);
    else if (options.backdrop == Backdrop::Blur)
        wallpaper =
            wallpaperOnBackdrop(state.img, blurredBackdrop(trimmed, state.scr_w, state.scr_h),
                                state.pos_x, state.pos_y);
    else if (options.backgroundColour != qRgb(0, 0, 0))
        wallpaper = wallpaperOnColour(state.img, state.scr_w, state.scr_h, state.pos_x, state.pos_y,
                                      options.backgroundColour);
    else
        wallpaper = composeWallpaper(state.img, state.scr_w, state.scr_h, state.pos_x, state.pos_y);
    if (wallpaper.isNull())
        return Result<QImage>::failure(kNoMemory.arg(state.scr_w).arg(state.scr_h));
    return Result<QImage>::success(std::move(wallpaper));
}

}  // namespace

int decodeShrink(const PictureHeader& header, const CliOptions& options) {
    if (options.autoCutValue || options.scaling == Scaling::None) return 1;
    if (header.format != PictureFormat::Jpeg || header.size.isEmpty()) return 1;
    const QSize upright = header.uprightSize();
    // Spanned, the whole frame is the largest any screen's part can ask for.
    return shrinkDenominator(
        upright, scaledSize(options.scaling, upright, QSize(options.scr_w, options.scr_h)));
}

int decodeShrink(const QString& input, const CliOptions& options) {
    return decodeShrink(readPictureHeader(input), options);
}

Result<QImage> makeWallpaper(const QImage& picture, const CliOptions& options,
                             QStringList& warnings, QSize fullSize) {
    const QImage trimmed = trimmedPicture(picture, options, warnings);
    if (options.spanParts.isEmpty()) return makeFrame(trimmed, options, warnings, fullSize);
    // Spanned: every screen's part made as a frame of its own, where the screen lies.
    const QRgb gap =
        options.backdrop == Backdrop::Colour ? options.backgroundColour : qRgb(0, 0, 0);
    Surface canvas(options.scr_w, options.scr_h);
    canvas.fillBox(0, 0, options.scr_w, options.scr_h, gap);
    for (const QRect& part : options.spanParts) {
        CliOptions screen = options;
        screen.spanParts.clear();
        screen.scr_w = part.width();
        screen.scr_h = part.height();
        QStringList partWarnings;
        const Result<QImage> frame = makeFrame(trimmed, screen, partWarnings, fullSize);
        if (!frame.ok()) return frame;
        canvas.PaintPicture(frame.value, part.left(), part.top());
        for (const QString& warning : partWarnings)
            if (!warnings.contains(warning)) warnings << warning;
    }
    if (canvas.Image().isNull())
        return Result<QImage>::failure(kNoMemory.arg(options.scr_w).arg(options.scr_h));
    return Result<QImage>::success(canvas.Image());
}

namespace {

// Why an input cannot be read, before its load says it in the loader's own words; empty when
// something is there.
QString missingInput(const QString& input) {
    switch (examinePath(input)) {
        case PathKind::Missing:
            return QStringLiteral("no such file");
        case PathKind::TooLong:
            return QStringLiteral("the path or one of its names is too long for this system");
        case PathKind::Unreachable:
            return QStringLiteral(
                "cannot be reached: a folder on its way cannot be entered or is not a folder");
        default:
            return {};
    }
}

QString existsReason(const QString& output) {
    return QStringLiteral(
               "%1 exists (give --overwrite to replace it, or --skip-existing to "
               "keep it)")
        .arg(displayedPath(output));
}

AtTheName atTheName(const CliOptions& options) {
    if (options.replaceOwnFileOnly) return AtTheName::ReplaceOwnOnly;
    return options.overwrite ? AtTheName::Replace : AtTheName::Keep;
}

}  // namespace

Status writeWallpaper(const QString& input, const PictureHeader& header, const QString& output,
                      const CliOptions& options, QStringList& warnings, bool* skipped) {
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
        if (!options.skipExisting && !nothingAt(there))
            return Status::failure(existsReason(output));
    }
    if (options.format == "bmp" && !fitsInBmp(options.scr_w, options.scr_h))
        return Status::failure(QStringLiteral("a BMP of %1x%2 exceeds the format's limits")
                                   .arg(options.scr_w)
                                   .arg(options.scr_h));
    if (!QImageWriter::supportedImageFormats().contains(options.format))
        return Status::failure(
            QStringLiteral(
                "this system cannot write %1 files (Qt's image format plugins are missing)")
                .arg(QString::fromLatin1(options.format.toUpper())));
    if (const QString missing = missingInput(input); !missing.isEmpty())
        return Status::failure(missing);
    PictureLoadOptions load;
    load.jpeg.scaleDenominator = decodeShrink(header, options);
    Result<QImage> loaded = LoadPicture(input, load);
    if (!loaded.ok()) return Status::failure(QStringLiteral("cannot load: ") + loaded.error);
    const QSize fullSize =
        load.jpeg.scaleDenominator == 1
            ? QSize()
            : fullSizeOf(loaded.value.size(), header.size, load.jpeg.scaleDenominator);
    const Result<QImage> wallpaper = makeWallpaper(loaded.value, options, warnings, fullSize);
    loaded.value = QImage();  // the decoded photo is not needed while the file is written
    if (!wallpaper.ok()) return Status::failure(wallpaper.error);
    bool nameTaken = false;
    const Status saved = SavePicture(wallpaper.value, output, options.format.constData(),
                                     options.quality, atTheName(options), &nameTaken);
    if (nameTaken) {
        // Another run put its file there while this one worked.
        if (!options.skipExisting) return Status::failure(existsReason(output));
        if (skipped) *skipped = true;
        return Status::success();
    }
    if (!saved.ok())
        return Status::failure(
            QStringLiteral("cannot write %1: %2").arg(displayedPath(output), saved.error));
    return Status::success();
}

bool writesIntoFolder(const CliOptions& options) {
    return options.inputs.size() > 1 || examinePath(options.output) == PathKind::Directory;
}

Status makeFolder(const QString& folder, unsigned mode) {
    const int error = makeFolders(folder, mode);
    if (error == 0) return Status::success();
    QString why;
    switch (error) {
        case EACCES:
        case EPERM:
            why = QStringLiteral("no permission to make a folder there");
            break;
        case ENOTDIR:
            why = QStringLiteral("a file that is not a folder stands on its way");
            break;
        case EROFS:
            why = QStringLiteral("the place is read-only");
            break;
        case ENOSPC:
        case EDQUOT:
            why = QStringLiteral("the disk is full");
            break;
        case ENAMETOOLONG:
            why = QStringLiteral("the path is too long");
            break;
        default:
            why = QString::fromLocal8Bit(std::strerror(error));
            break;
    }
    return Status::failure(
        QStringLiteral("cannot make the folder %1: %2").arg(displayedPath(folder), why));
}

Result<QStringList> outputPaths(const CliOptions& options) {
    using R = Result<QStringList>;
    if (!writesIntoFolder(options)) return R::success({options.output});
    QStringList paths;
    QSet<QString> taken;
    for (const QString& input : options.inputs) {
        const QString name = QFileInfo(input).completeBaseName() + QLatin1Char('.') +
                             formatExtension(options.format);
        const QString path = QDir(options.output).filePath(name);
        if (taken.contains(path))
            return R::failure(QStringLiteral("two pictures would both be written to ") +
                              displayedPath(path));
        taken.insert(path);
        paths << path;
    }
    return R::success(paths);
}

namespace {

// A per-screen name: the screen's name before the extension.
QString screenOutput(const QString& path, const QString& screenName) {
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    const QString name = file.completeBaseName() + QLatin1Char('-') + fileNamePart(screenName) +
                         (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return path.contains(QLatin1Char('/')) ? file.path() + QLatin1Char('/') + name : name;
}

}  // namespace

QString appliedWallpaperPath(const QByteArray& format) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/ordelux/wallpaper.") + formatExtension(format);
}

Result<QList<WallpaperTask>> planWallpapers(CliOptions options, const QList<ScreenArea>& screens) {
    using R = Result<QList<WallpaperTask>>;
    if (needsScreens(options) && screens.isEmpty())
        return R::failure(QStringLiteral("no screen to take the size from"));
    if (options.apply && options.output.isEmpty()) {
        // A place of its own that the desktop can still read after a restart.
        options.output = appliedWallpaperPath(options.format);
        options.overwrite = true;
        options.replaceOwnFileOnly = true;
    }
    if (options.span) {
        const QRect box = boundingBox(screens);
        for (const ScreenArea& screen : screens)
            options.spanParts << screen.rect.translated(-box.topLeft());
        options.scr_w = box.width();
        options.scr_h = box.height();
    } else if (options.sizeSource != SizeSource::Given) {
        options.scr_w = screens[0].rect.width();
        options.scr_h = screens[0].rect.height();
    }
    if (options.scr_w > kMaxPictureSide || options.scr_h > kMaxPictureSide)
        return R::failure(QStringLiteral("the screens make a frame of %1x%2, beyond %3 a side")
                              .arg(options.scr_w)
                              .arg(options.scr_h)
                              .arg(kMaxPictureSide));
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
    QSet<QString> taken;
    for (qsizetype i = 0; i < inputs.size(); ++i)
        for (const ScreenArea& screen : screens) {
            CliOptions forScreen = options;
            forScreen.scr_w = screen.rect.width();
            forScreen.scr_h = screen.rect.height();
            const QString path = screenOutput(outputs.value.at(i), screen.name);
            if (taken.contains(path))
                return R::failure(QStringLiteral("two wallpapers would both be written to ") +
                                  displayedPath(path));
            taken.insert(path);
            tasks.append({inputs.at(i), path, forScreen});
        }
    return R::success(tasks);
}

}  // namespace ordelux
