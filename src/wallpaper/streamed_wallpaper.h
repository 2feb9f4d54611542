// The wallpaper of a JPEG, or of a phone's HEIF grid of tiles, decoded straight into the scaling,
// never held whole.
#pragma once

#include <QString>
#include <optional>

#include "imageio/picture_header.h"
#include "wallpaper/make_wallpaper.h"
#include "wallpaper/wallpaper_recipe.h"

namespace ordelux {

// Whether the recipe's steps allow a picture of this header to be streamed: a JPEG or a HEIF file
// (of a grid of tiles, as its load finds out) that names no turn, scaled (stretch, fit or fill)
// with nothing before the scaling that needs every pixel (no auto cut) nor after it (no blurred
// backdrop of the whole picture), one frame, and a scaling whose first pass goes across.
bool streamsWallpaper(const PictureHeader& header, const WallpaperRecipe& recipe);

// The wallpaper makeWallpaper makes of the picture loaded for it (shrunk on load as the recipe
// allows), pixel for pixel, but decoded in bands of rows, each filtered across as it comes:
// the decoded picture is never held whole, only the narrower one of the first pass. None when
// the recipe or the file does not allow it (a JPEG's colour profile, a HEIF picture of one
// image, a damaged file, too little memory): the caller then loads the whole picture, which
// tells the reason of a failure.
std::optional<Result<Wallpaper>> streamedWallpaper(const QString& path,
                                                   const PictureHeader& header,
                                                   const WallpaperRecipe& recipe, int threads,
                                                   FlatFrame flat = FlatFrame::Made);

}  // namespace ordelux
