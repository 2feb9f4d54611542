// Shrink on load.
#include "wallpaper/shrink_on_load.h"

#include <algorithm>
#include <cstdint>

#include "imageio/picture_loader.h"

namespace ordelux {

namespace {

// What the Lanczos filter is left to reduce at the least, on both axes (see the header).
constexpr double kLeastFilterReduction = 1.5;

// In 64 bits: a side declared by a file may be as long as an int holds.
int sideAt(int side, int denominator) {
    return int((std::int64_t(side) + denominator - 1) / denominator);
}

}  // namespace

int shrinkDenominator(QSize full, QSize scaled) {
    if (full.isEmpty() || scaled.isEmpty()) return 1;
    for (const int denominator : {8, 4, 2}) {
        const int width = sideAt(full.width(), denominator);
        const int height = sideAt(full.height(), denominator);
        // A square made of an oblong picture would hide which way it was turned.
        if (width == height && full.width() != full.height()) continue;
        if (width >= kLeastFilterReduction * scaled.width() &&
            height >= kLeastFilterReduction * scaled.height())
            return denominator;
    }
    return 1;
}

int loadDenominator(const WallpaperRecipe& recipe, bool jpeg, QSize upright) {
    if (recipe.autoCutValue || recipe.scaling == Scaling::None) return 1;
    if (!jpeg || upright.isEmpty()) return 1;
    return shrinkDenominator(
        upright, scaledSize(recipe.scaling, upright, QSize(recipe.scr_w, recipe.scr_h)));
}

QSize shrunkSize(QSize full, int denominator) {
    return QSize(sideAt(full.width(), denominator), sideAt(full.height(), denominator));
}

QSize fullSizeOf(QSize decoded, QSize declared, int denominator) {
    const QSize upright = shrunkSize(declared, denominator);
    if (decoded == upright) return declared;
    if (decoded == upright.transposed()) return declared.transposed();
    return decoded * denominator;
}

PictureLoadOptions wallpaperLoadOptions(int denominator, QSize declared, int threads,
                                        QList<WallpaperWarning>& warnings) {
    PictureLoadOptions load;
    load.scaleDenominator = denominator;
    load.threads = std::max(1, threads);
    // The size its header declared is the one it was weighed and admitted with: the decoding
    // is held to what that size costs, whatever the rest of the file asks for.
    load.admittedSize = declared;
    load.warn = [&warnings](PictureWarning warning) {
        switch (warning) {
            case PictureWarning::ColourProfileIgnored:
                warnings << WallpaperWarning::ColourProfileIgnored;
                break;
            case PictureWarning::HdrPrimariesAssumed:
                warnings << WallpaperWarning::HdrPrimariesAssumed;
                break;
        }
    };
    return load;
}

Result<PictureForWallpaper> loadForWallpaper(const QString& path, int denominator, QSize declared,
                                             int threads) {
    using R = Result<PictureForWallpaper>;
    PictureForWallpaper out;
    const PictureLoadOptions load =
        wallpaperLoadOptions(denominator, declared, threads, out.warnings);
    Result<QImage> loaded = LoadPicture(path, load);
    if (!loaded.ok()) return R::failure(loaded.error);
    if (denominator != 1) out.fullSize = fullSizeOf(loaded.value.size(), declared, denominator);
    out.picture = std::move(loaded.value);
    return R::success(std::move(out));
}

}  // namespace ordelux
