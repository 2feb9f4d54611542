// Shrink on load: how far a JPEG may be shrunk while it is decoded, when the wallpaper scales it
// down anyway, and the picture loaded that way.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include "core/result.h"
#include "imageio/picture_load_options.h"
#include "wallpaper/make_wallpaper.h"
#include "wallpaper/wallpaper_recipe.h"

namespace ordelux {

// The decode denominator (1, 2, 4 or 8) for a picture of `full` size (upright) that ends up at
// `scaled`: the largest that still leaves the resampler a reduction of at least 1.5 on both axes.
// Decoding at 1/8 straight to the target is visibly soft; the last factor is the Lanczos
// filter's. Measured on camera photos of 6000 x 4000 to 1920 x 1280: leaving 1.56 rather than
// decoding whole keeps the PSNR against a 16-bit Lanczos above sharp's, and decodes a quarter
// of the pixels.
int shrinkDenominator(QSize full, QSize scaled);

// The denominator a picture may be decoded at for this recipe: more than 1 only for a JPEG
// (`jpeg`, its size `upright` once turned by its orientation) that is scaled with nothing
// before the scaling (the auto cut needs every pixel). Spanned, the whole frame is the largest
// any screen's part can ask for.
int loadDenominator(const WallpaperRecipe& recipe, bool jpeg, QSize upright);

// A picture of `full` size decoded at 1/denominator: each side divided, rounded up.
QSize shrunkSize(QSize full, int denominator);

// The full size of a picture decoded at 1/denominator to `decoded`, given the size its header
// declares: that size, or its transpose when the decoded shape says the picture was turned the
// other way; failing both, the decoded size scaled back.
QSize fullSizeOf(QSize decoded, QSize declared, int denominator);

// A picture loaded for its wallpaper, and the size of the whole picture when it was shrunk while
// it was decoded (invalid when it was not): what makeWallpaper takes.
struct PictureForWallpaper {
    QImage picture;
    QSize fullSize;
    QList<WallpaperWarning> warnings;  // what the load warned of
};

// The options of a load for a wallpaper: at 1/denominator, held to what the size the header
// declared costs (the size it was admitted with), on up to `threads` threads where the format
// allows, each warning of the load added to `warnings`.
PictureLoadOptions wallpaperLoadOptions(int denominator, QSize declared, int threads,
                                        QList<WallpaperWarning>& warnings);

// Loads the picture at 1/denominator (`declared`: the stored size its header gives), its
// decoding on up to `threads` threads where the format allows.
Result<PictureForWallpaper> loadForWallpaper(const QString& path, int denominator, QSize declared,
                                             int threads);

}  // namespace ordelux
