// One picture of ordelux-cli.
#include "cli/wallpaper_job.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "cli/batch.h"
#include "picture_ops/auto_cut.h"
#include "picture_ops/compose.h"
#include "picture_ops/crop.h"
#include "picture_ops/fit_fill.h"
#include "picture_ops/shrink_on_load.h"
#include "picture_ops/stretch.h"
#include "placement/quick_placement.h"
#include "surface/picture_file.h"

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

}  // namespace

int decodeShrink(const QString& input, const CliOptions& options) {
    if (options.autoCutValue || options.scaling == Scaling::None) return 1;
    const PictureHeader header = readPictureHeader(input);
    if (!header.jpeg || header.size.isEmpty()) return 1;
    const QSize upright = header.uprightSize();
    return shrinkDenominator(
        upright, scaledSize(options.scaling, upright, QSize(options.scr_w, options.scr_h)));
}

QImage makeWallpaper(const QImage& picture, const CliOptions& options, QStringList& warnings,
                     QSize fullSize) {
    WorkState state;
    state.img = picture;
    state.img_w = picture.width();
    state.img_h = picture.height();
    state.scr_w = options.scr_w;
    state.scr_h = options.scr_h;

    if (options.autoCutValue) {
        SilentCutObserver observer;
        const auto edges = scanEdges(state.img, autoCutTolerance(*options.autoCutValue), observer);
        if (edges) {
            state.img = cutToEdges(state.img, *edges);
            state.img_w = state.img.width();
            state.img_h = state.img.height();
        } else {
            warnings << QStringLiteral("auto cut found no border to cut; kept the whole picture");
        }
    }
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
    if (!scaled) return {};  // no memory for the scaled copy: no wallpaper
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
    return composeWallpaper(state.img, state.scr_w, state.scr_h, state.pos_x, state.pos_y);
}

Status writeWallpaper(const QString& input, const QString& output, const CliOptions& options,
                      QStringList& warnings) {
    if (!options.overwrite && examinePath(output) != PathKind::Missing)
        return Status::failure(
            QStringLiteral("%1 exists (give --overwrite to replace it)").arg(output));
    if (options.format == "bmp" && !fitsInBmp(options.scr_w, options.scr_h))
        return Status::failure(QStringLiteral("a BMP of %1x%2 exceeds the format's limits")
                                   .arg(options.scr_w)
                                   .arg(options.scr_h));
    if (examinePath(input) == PathKind::Missing)
        return Status::failure(QStringLiteral("no such file"));
    PictureLoadOptions load;
    load.jpeg.scaleDenominator = decodeShrink(input, options);
    Result<QImage> loaded = LoadPicture(input, load);
    if (!loaded.ok()) return Status::failure(QStringLiteral("cannot load: ") + loaded.error);
    const QSize fullSize = load.jpeg.scaleDenominator == 1
                               ? QSize()
                               : fullSizeOf(loaded.value.size(), readPictureHeader(input).size,
                                            load.jpeg.scaleDenominator);
    const QImage wallpaper = makeWallpaper(loaded.value, options, warnings, fullSize);
    loaded.value = QImage();  // the decoded photo is not needed while the file is written
    if (wallpaper.isNull())
        return Status::failure(QStringLiteral("not enough memory for a wallpaper of %1x%2")
                                   .arg(options.scr_w)
                                   .arg(options.scr_h));
    const Status saved = SavePicture(wallpaper, output, options.format.constData());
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
                             QString::fromLatin1(options.format);
        const QString path = QDir(options.output).filePath(name);
        if (taken.contains(path))
            return R::failure(QStringLiteral("two pictures would both be written to ") + path);
        taken.insert(path);
        paths << path;
    }
    return R::success(paths);
}
