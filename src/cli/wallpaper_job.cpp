// One picture of ordelux-cli.
#include "cli/wallpaper_job.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSet>
#include <QStandardPaths>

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

Status writeWallpaper(const QString& input, const PictureHeader& header, const QString& output,
                      const CliOptions& options, QStringList& warnings) {
    if (!options.overwrite && examinePath(output) != PathKind::Missing)
        return Status::failure(
            QStringLiteral("%1 exists (give --overwrite to replace it)").arg(output));
    if (options.format == "bmp" && !fitsInBmp(options.scr_w, options.scr_h))
        return Status::failure(QStringLiteral("a BMP of %1x%2 exceeds the format's limits")
                                   .arg(options.scr_w)
                                   .arg(options.scr_h));
    if (!QImageWriter::supportedImageFormats().contains(options.format))
        return Status::failure(
            QStringLiteral(
                "this system cannot write %1 files (Qt's image format plugins are missing)")
                .arg(QString::fromLatin1(options.format.toUpper())));
    if (examinePath(input) == PathKind::Missing)
        return Status::failure(QStringLiteral("no such file"));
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
    const Status saved =
        SavePicture(wallpaper.value, output, options.format.constData(), options.quality);
    if (!saved.ok())
        return Status::failure(QStringLiteral("cannot write %1: %2").arg(output, saved.error));
    return Status::success();
}

Result<QStringList> outputPaths(const CliOptions& options) {
    using R = Result<QStringList>;
    const bool intoFolder =
        options.inputs.size() > 1 || examinePath(options.output) == PathKind::Directory;
    if (!intoFolder) return R::success({options.output});
    if (examinePath(options.output) != PathKind::Directory && !QDir().mkpath(options.output))
        return R::failure(QStringLiteral("cannot make the output folder ") + options.output);
    QStringList paths;
    QSet<QString> taken;
    for (const QString& input : options.inputs) {
        const QString name = QFileInfo(input).completeBaseName() + QLatin1Char('.') +
                             formatExtension(options.format);
        const QString path = QDir(options.output).filePath(name);
        if (taken.contains(path))
            return R::failure(QStringLiteral("two pictures would both be written to ") + path);
        taken.insert(path);
        paths << path;
    }
    return R::success(paths);
}

QString screenOutput(const QString& path, const QString& screenName) {
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    const QString name = file.completeBaseName() + QLatin1Char('-') + fileNamePart(screenName) +
                         (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return path.contains(QLatin1Char('/')) ? file.path() + QLatin1Char('/') + name : name;
}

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

    QList<WallpaperTask> tasks;
    if (options.sizeSource != SizeSource::Screens) {
        for (qsizetype i = 0; i < options.inputs.size(); ++i)
            tasks.append({options.inputs[i], outputs.value[i], options});
        return R::success(tasks);
    }
    QSet<QString> taken;
    for (qsizetype i = 0; i < options.inputs.size(); ++i)
        for (const ScreenArea& screen : screens) {
            CliOptions forScreen = options;
            forScreen.scr_w = screen.rect.width();
            forScreen.scr_h = screen.rect.height();
            const QString path = screenOutput(outputs.value[i], screen.name);
            if (taken.contains(path))
                return R::failure(QStringLiteral("two wallpapers would both be written to ") +
                                  path);
            taken.insert(path);
            tasks.append({options.inputs[i], path, forScreen});
        }
    return R::success(tasks);
}

}  // namespace ordelux
