// One wallpaper from a picture file to a wallpaper file: the streamed-or-whole choice, the shrink
// on decode, and what it holds in memory at its peak.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <cstdint>

#include "core/result.h"
#include "imageio/picture_header.h"
#include "imageio/picture_writer.h"
#include "wallpaper/make_wallpaper.h"
#include "wallpaper/wallpaper_error.h"
#include "wallpaper/wallpaper_recipe.h"

namespace ordelux {

// Where a wallpaper file goes and how it is written.
struct WallpaperOutput {
    QString path;
    QByteArray format = "bmp";  // bmp, png, jpeg or webp
    int quality = -1;           // 1 to 100; -1 for the format's default
    AtTheName atTheName = AtTheName::Keep;
    // With AtTheName::Keep: a finished file already there counts as done (and is kept).
    bool skipExisting = false;
};

// One wallpaper to make: a picture, where it goes, and its frame and steps.
struct WallpaperTask {
    QString input;
    WallpaperOutput output;
    WallpaperRecipe recipe;
};

// What one picture of a batch will hold in memory at its peak, from what its file declares:
// the file itself, the picture while it is decoded and made opaque, and the wallpaper of the
// target size. A JPEG shrunk while decoded (1/shrink a side) holds that much
// less. The stored pixels decide the order.
struct PictureCost {
    std::int64_t pixels = 0;
    std::int64_t bytes = 0;
};
PictureCost pictureCost(const PictureHeader& header, QSize target, int shrink = 1);
PictureCost pictureCost(const QString& path, QSize target, int shrink = 1);

// The denominator a JPEG input may be decoded at (1, 2, 4 or 8) for this recipe.
int decodeShrink(const PictureHeader& header, const WallpaperRecipe& recipe);
int decodeShrink(const QString& input, const WallpaperRecipe& recipe);

// The peak memory of the wallpaper of this recipe from a picture of this header.
PictureCost wallpaperCost(const PictureHeader& header, const WallpaperRecipe& recipe);

// A wallpaper file written, or a finished one found there and kept (`skipped`).
struct WrittenWallpaper {
    QList<WallpaperWarning> warnings;  // what the load and the steps warned of; on failure too
    bool skipped = false;
};

// Loads the input, makes its wallpaper of the recipe on up to `threads` threads and writes it to
// the output, atomically. Where the steps allow, a JPEG is decoded in bands straight into the
// scaling and never held whole; otherwise it is loaded whole, shrunk while decoded as far as the
// scaling allows. `header` is the input's, read once by the batch that weighed the picture.
// A name kept by AtTheName::Keep fails as WallpaperError::OutputExists unless the output skips
// existing files (then it is done, `skipped`), even when another run writes it meanwhile.
// A failure's code: SaveError::BmpLimit (the frame), WallpaperError::FormatUnavailable,
// LoadError::Missing, PathTooLong or Unreachable for an input not there, WallpaperError::NotLoaded
// or NotWritten with the cause, or makeWallpaper's own.
Result<WrittenWallpaper> writeWallpaperFile(const QString& input, const PictureHeader& header,
                                            const WallpaperRecipe& recipe,
                                            const WallpaperOutput& output, int threads);

}  // namespace ordelux
