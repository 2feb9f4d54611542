// One wallpaper from a picture file to a wallpaper file, and its memory at the peak.
#include "wallpaper/wallpaper_file.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/row_bands.h"
#include "core/saturating.h"
#include "imageio/file_path.h"
#include "wallpaper/shrink_on_load.h"
#include "wallpaper/streamed_wallpaper.h"

namespace ordelux {

PictureCost pictureCost(const PictureHeader& header, QSize target, int shrink) {
    PictureCost cost;
    const QSize size = header.size.isValid() ? header.size : QSize(0, 0);
    // Sides come from the file, as large as it says: every sum and product saturates.
    cost.pixels = saturatingMul(size.width(), size.height());
    const QSize shrunk = shrunkSize(size, shrink);
    const std::int64_t decoded = saturatingMul(shrunk.width(), shrunk.height());
    // The file and what its decoder allocates (the loader holds the decode to that same figure);
    // after the load the file is gone and the steps hold at most two pictures of four bytes a
    // pixel (the cut shares the picture's pixels).
    const std::int64_t loading = saturatingAdd(header.fileBytes, pictureLoadBytes(header, shrink));
    const std::int64_t working = saturatingMul(decoded, 8);
    const std::int64_t wallpaper =
        saturatingMul(saturatingMul(std::max(0, target.width()), std::max(0, target.height())), 8);
    cost.bytes = saturatingAdd(std::max(loading, working), wallpaper);
    return cost;
}

PictureCost pictureCost(const QString& path, QSize target, int shrink) {
    return pictureCost(readPictureHeader(path), target, shrink);
}

int decodeShrink(const PictureHeader& header, const WallpaperRecipe& recipe) {
    return loadDenominator(recipe, header.format == PictureFormat::Jpeg, header.uprightSize());
}

int decodeShrink(const QString& input, const WallpaperRecipe& recipe) {
    return decodeShrink(readPictureHeader(input), recipe);
}

PictureCost wallpaperCost(const PictureHeader& header, const WallpaperRecipe& recipe) {
    return pictureCost(header, QSize(recipe.scr_w, recipe.scr_h), decodeShrink(header, recipe));
}

namespace {

using Written = Result<WrittenWallpaper>;

// Why an input cannot be read, before its load says it as a load's failure; none when
// something is there.
std::optional<LoadError> missingInput(const QString& input) {
    switch (examinePath(input)) {
        case PathKind::Missing:
            return LoadError::Missing;
        case PathKind::TooLong:
            return LoadError::PathTooLong;
        case PathKind::Unreachable:
            return LoadError::Unreachable;
        default:
            return std::nullopt;
    }
}

Written skippedOne() {
    WrittenWallpaper kept;
    kept.skipped = true;
    return Written::success(kept);
}

// What is checked before any work: the name, the format, the input.
std::optional<Written> refusedBeforeWork(const QString& input, const WallpaperRecipe& recipe,
                                         const WallpaperOutput& output) {
    // Looked at first so that no work is done for a name that is taken; the writer's own check
    // at the very end is the one that holds when two runs race.
    if (output.atTheName == AtTheName::Keep) {
        const PathKind there = examinePath(output.path);
        // Only a finished file counts as done; anything else there gets the writer's reason.
        if (output.skipExisting && there == PathKind::File) return skippedOne();
        if (!output.skipExisting && !nothingAt(there))
            return Written::failure(aboutPath(WallpaperError::OutputExists, output.path));
    }
    if (output.format == "bmp" && !fitsInBmp(recipe.scr_w, recipe.scr_h)) {
        Failure tooLarge(SaveError::BmpLimit);
        tooLarge.width = recipe.scr_w;
        tooLarge.height = recipe.scr_h;
        return Written::failure(std::move(tooLarge));
    }
    if (!canWriteFormat(output.format)) {
        Failure unavailable(WallpaperError::FormatUnavailable);
        unavailable.detail = QString::fromLatin1(output.format);
        return Written::failure(std::move(unavailable));
    }
    if (const std::optional<LoadError> missing = missingInput(input))
        return Written::failure(*missing);
    return std::nullopt;
}

}  // namespace

Result<WrittenWallpaper> writeWallpaperFile(const QString& input, const PictureHeader& header,
                                            const WallpaperRecipe& recipe,
                                            const WallpaperOutput& output, int threads) {
    if (std::optional<Written> refused = refusedBeforeWork(input, recipe, output))
        return std::move(*refused);
    // The colour conversion, the decoders' own threads and the PNG writer's deflate keep to the
    // same share as the decoding in bands and the scaling.
    const BandShare share(threads);
    // Where the steps allow, the photo is decoded in bands straight into the scaling and never
    // held whole; otherwise (and for every failure, told as the whole load's) it is.
    // A BMP is written row by row: the picture on black or on a colour needs no frame made.
    const FlatFrame flat =
        writesOnColour(output.format) ? FlatFrame::LeftUnmade : FlatFrame::Made;
    std::optional<Result<Wallpaper>> streamed =
        streamedWallpaper(input, header, recipe, threads, flat);
    Result<PictureForWallpaper> loaded = Result<PictureForWallpaper>::success({});
    if (!streamed) {
        loaded = loadForWallpaper(input, decodeShrink(header, recipe), header.size, threads);
        if (!loaded.ok())
            return Written::failure(
                aboutPath(WallpaperError::NotLoaded, input).because(std::move(loaded.error)));
    }
    Result<Wallpaper> wallpaper =
        streamed ? std::move(*streamed)
                 : makeWallpaper(loaded.value.picture, recipe, threads, loaded.value.fullSize, flat);
    // The decoded photo is let go while the file is written, unless the wallpaper is a part of
    // it (then only that is written: the photo's memory was needed for the steps anyway).
    loaded.value.picture = QImage();
    WrittenWallpaper written;
    written.warnings = loaded.value.warnings + wallpaper.value.warnings;
    if (!wallpaper.ok()) return {std::move(written), std::move(wallpaper.error)};
    bool nameTaken = false;
    const char* format = output.format.constData();
    const Status saved =
        wallpaper.value.onColour
            ? SavePicture(*wallpaper.value.onColour, output.path, format, output.atTheName,
                          &nameTaken)
            : SavePicture(wallpaper.value.picture, output.path, format, output.quality,
                          output.atTheName, &nameTaken);
    if (nameTaken) {
        // Another run put its file there while this one worked.
        if (!output.skipExisting)
            return {std::move(written), aboutPath(WallpaperError::OutputExists, output.path)};
        written.skipped = true;
        return Written::success(std::move(written));
    }
    if (!saved.ok())
        return {std::move(written),
                aboutPath(WallpaperError::NotWritten, output.path).because(saved.error)};
    return Written::success(std::move(written));
}

}  // namespace ordelux
