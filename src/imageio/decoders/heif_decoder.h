// HEIC, HEIF and AVIF over libheif: the primary image, as the file means it to be shown.
#pragma once

#include <QByteArray>
#include <QSize>
#include <cstdint>
#include <optional>

#include "core/result.h"
#include "imageio/colour_profile.h"
#include "imageio/picture_load_options.h"

namespace ordelux {

// Whether the bytes open an ISO base media file of a HEIF brand (HEIC, HEIF, AVIF and their
// sequences): the 'ftyp' box names the brand, first or among the compatible ones.
bool isHeifFile(const QByteArray& data);

// What a whole HEIF or AVIF file declares of its primary image, without decoding: its size as
// shown (invalid when it cannot be read) and whether its samples have more than 8 bits.
struct HeifDeclared {
    QSize size;
    bool deep = false;
};
HeifDeclared readHeifDeclared(const QByteArray& data);

// Decodes the primary image of a whole HEIF or AVIF file held in memory, its rotation, mirror
// and crop applied, grids put together, 8 to 12 bits and alpha, into sRGB through its colour
// profile or its nclx colour description. Samples of more than 8 bits are converted before they
// are narrowed. Refuses a file cut short or damaged, a picture beyond the size limits (before
// any of its memory is taken) and one that cannot be had in memory, in the user's words.
// A picture whose samples and picture would take more than `memoryCeiling` bytes (0: no
// ceiling) is refused for want of memory before libheif decodes it.
// A grid of 8-bit tiles has them decoded side by side, each on its own, unless `tiles` says
// Whole (libheif's own decode of the whole grid, which gives the same pixels); `sideBySide`,
// when given, is told whether they were.
enum class HeifTiles { SideBySide, Whole };
Result<SrgbPicture> decodeHeif(const QByteArray& data, std::int64_t memoryCeiling = 0,
                               HeifTiles tiles = HeifTiles::SideBySide, bool* sideBySide = nullptr);

// The rows of a grid of 8-bit tiles without alpha (a phone's photo), as decodeHeif's picture
// has them, given to the sink by the band threads: only the tiles the sink's needed rows lie on
// are decoded, and the picture is never held whole in sRGB. None when the picture is another, or
// its file or tiles do not read as the grid says (rows may have gone to the sink): decodeHeif then
// judges the file. A tile no needed row lies on is not read at all, so a fault in it goes unseen.
struct HeifRows {
    ColourVerdict colour = ColourVerdict::Srgb;
    int decodedTiles = 0;
};
std::optional<HeifRows> decodeHeifRows(const QByteArray& data, PictureRowSink& sink,
                                       std::int64_t memoryCeiling = 0);

}  // namespace ordelux
