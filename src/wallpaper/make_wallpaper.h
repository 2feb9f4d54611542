// The wallpaper of a picture: the recipe's steps in their fixed order.
#pragma once

#include <QImage>
#include <QList>
#include <QSize>

#include "wallpaper/wallpaper_recipe.h"

namespace ordelux {

// A step that found nothing to do and left the picture as it was.
enum class WallpaperWarning {
    NoBorderToCut,         // the auto cut found no edge: the whole picture is kept
    NothingInsideFrame,    // nothing of the picture lies inside the frame: not cropped
    ColourProfileIgnored,  // the load: a damaged or unusable profile, the colours taken as sRGB
    HdrPrimariesAssumed,   // the load: HDR naming no known primaries, tone-mapped from BT.2020's
};

// Why there is no wallpaper.
enum class WallpaperFailure {
    None,
    NoMemory,        // a step could not have its memory; `failedSize` is the frame
    ScaledTooLarge,  // the scaling would exceed the largest picture that loads; `failedSize` is
                     // the size it would have
};

struct Wallpaper {
    // scr_w x scr_h; null on failure. It may share the given picture's pixels (holding them):
    // it is made to be written and let go.
    QImage picture;
    WallpaperFailure failure = WallpaperFailure::None;
    QSize failedSize;
    // What the steps found to warn of, each at most once, in their order; on failure too.
    QList<WallpaperWarning> warnings;
    bool ok() const { return failure == WallpaperFailure::None; }
};

// The steps: the auto cut, the scaling, the placement (and its taskbar lifts), the crop and the
// composition (tiled, on the blurred backdrop, on the colour, or on black). A spanned recipe
// makes each part as a frame of its own at its place in the whole, the gaps in the background
// colour; the auto cut depends on the picture alone, so the parts share one scan.
// `fullSize`, when valid, is the size of the whole picture of which `picture` is a copy shrunk
// while it was decoded: fit and fill are computed from it. `threads` is what the scaling and the
// auto cut of this one picture may use.
Wallpaper makeWallpaper(const QImage& picture, const WallpaperRecipe& recipe, int threads,
                        QSize fullSize = QSize());

// The steps after the scaling (place, crop, compose) for a picture already scaled as the recipe
// asks, of one frame without an auto cut or a blurred backdrop: what makeWallpaper makes of the
// picture before its scaling.
Wallpaper makeWallpaperFromScaled(const QImage& scaled, const WallpaperRecipe& recipe, int threads);

}  // namespace ordelux
