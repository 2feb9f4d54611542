// The wallpaper of a picture: the recipe's steps in their fixed order.
#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <optional>
#include <utility>

#include "core/result.h"
#include "imageio/encoders/picture_on_colour.h"
#include "wallpaper/wallpaper_error.h"
#include "wallpaper/wallpaper_recipe.h"

namespace ordelux {

// A step that found nothing to do and left the picture as it was.
enum class WallpaperWarning {
    NoBorderToCut,         // the auto cut found no edge: the whole picture is kept
    NothingInsideFrame,    // nothing of the picture lies inside the frame: not cropped
    ColourProfileIgnored,  // the load: a damaged or unusable profile, the colours taken as sRGB
    HdrPrimariesAssumed,   // the load: HDR naming no known primaries, tone-mapped from BT.2020's
};

// How a wallpaper of the picture on black or on a colour comes: made whole, or left as the
// picture and its colour for a writer that goes row by row (SavePicture of a PictureOnColour),
// so that no frame of the screen's size is cleared, filled and read back only to be written.
enum class FlatFrame { Made, LeftUnmade };

struct Wallpaper {
    // scr_w x scr_h; null on failure and when left as `onColour`. It may share the given
    // picture's pixels (holding them): it is made to be written and let go.
    QImage picture;
    // With FlatFrame::LeftUnmade, the same wallpaper when it is the picture on a plain colour
    // (not tiled, no blurred backdrop, one frame); its picture may share the given one's pixels.
    std::optional<PictureOnColour> onColour;
    // What the steps found to warn of, each at most once, in their order; on failure too.
    QList<WallpaperWarning> warnings;
};

// The steps: the auto cut, the scaling, the placement (and its taskbar lifts), the crop and the
// composition (tiled, on the blurred backdrop, on the colour, or on black). A spanned recipe
// makes each part as a frame of its own at its place in the whole, the gaps in the background
// colour; the auto cut depends on the picture alone, so the parts share one scan.
// `fullSize`, when valid, is the size of the whole picture of which `picture` is a copy shrunk
// while it was decoded: fit and fill are computed from it. `threads` is what the scaling and the
// auto cut of this one picture may use. A failure is WallpaperError::NoMemory (the frame) or
// ScaledTooLarge (the size the scaling would give); its value still holds the warnings.
Result<Wallpaper> makeWallpaper(const QImage& picture, const WallpaperRecipe& recipe, int threads,
                        QSize fullSize = QSize(), FlatFrame flat = FlatFrame::Made);

// The rows [first, second) of a picture of `scaled`'s size, come out of the scaling, that the
// wallpaper of `recipe` shows; every row where the picture is tiled, blurred behind itself or
// spanned over several screens.
std::pair<int, int> shownRowsOfScaled(QSize scaled, const WallpaperRecipe& recipe);

// The steps after the scaling (place, crop, compose) for a picture already scaled as the recipe
// asks, of one frame without an auto cut or a blurred backdrop: what makeWallpaper makes of the
// picture before its scaling.
Result<Wallpaper> makeWallpaperFromScaled(const QImage& scaled, const WallpaperRecipe& recipe, int threads,
                                          FlatFrame flat = FlatFrame::Made);

}  // namespace ordelux
