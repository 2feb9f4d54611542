// Pictures on disk: the road from a path to a decoded picture.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/result.h"
#include "imageio/picture_limits.h"

namespace ordelux {

// Takes a picture's rows as they are decoded instead of a whole picture.
class PictureRowSink {
  public:
    virtual ~PictureRowSink() = default;
    // The size of the picture to come and the decoders that give its rows: one gives them top to
    // bottom; several call `rows` at once from threads of their own, each with the rows of its
    // band, top to bottom within it. False when there is no memory for what the sink makes.
    virtual bool begin(QSize size, int decoders) = 0;
    // `count` rows of RGB32 pixels from row `at` on; they live until the call returns.
    virtual void rows(int at, const QRgb* const* rows, int count) = 0;
};

// How a JPEG is decoded. A denominator of 2, 4 or 8 shrinks the picture while it is decoded
// (each side divided, rounded up), which costs a fraction of the full decode; 1 is full size.
// With `rows`, the rows go there as they are decoded and no picture is made.
struct JpegDecodeOptions {
    int scaleDenominator = 1;
    PictureRowSink* rows = nullptr;
    // Threads a whole picture's decoding may use; 0: bandThreads().
    int threads = 0;
    // The most the decoding may take for the picture and libjpeg's buffers; 0: no ceiling.
    std::int64_t memoryCeiling = 0;
};

// What loaded, but not quite as the file said.
enum class PictureWarning {
    ColourProfileIgnored,  // its colour profile is damaged or of no use: taken as sRGB
    HdrPrimariesAssumed    // HDR without primaries known here: tone-mapped from BT.2020's
};

// How a picture is loaded; the default is the whole picture at full size.
struct PictureLoadOptions {
    // A JPEG may be shrunk while it is decoded: 2, 4 or 8 divides each side (rounded up) at a
    // fraction of the full decode's cost. Other formats load at full size whatever it is.
    int scaleDenominator = 1;
    // Told of each warning of a load that succeeds, when given.
    std::function<void(PictureWarning)> warn;
    // Threads the decoding may use where its format allows (a JPEG of one scan); 0: all that
    // the loading of pictures may use (bandThreads()).
    int threads = 0;
    // The stored size the load was admitted with, as the file's header declared it when a batch
    // weighed the picture (invalid: the header told no size). Given, the decoding may take no
    // more than pictureLoadBytes gives for that size, and the loader sets memoryCeiling so.
    std::optional<QSize> admittedSize;
    // The most the decoding may take, in bytes, for its pictures and its codec's buffers; an
    // allocation beyond it is refused for want of memory, never made. 0: no ceiling.
    std::int64_t memoryCeiling = 0;
};

// Decodes a GIF, BMP, JPEG, PNG, WebP, HEIC/HEIF, AVIF, JPEG XL or TIFF file, decided from its
// content, with its EXIF or container orientation applied, into an opaque RGB32 picture in
// sRGB (an embedded colour profile converted; transparency becomes its colour over black). Refuses
// a file that is not an ordinary readable file, an unknown format, a picture that is not whole, one
// beyond the size limits, and one that cannot be had in memory; the error says why in the user's
// words.
Result<QImage> LoadPicture(const QString& path, const PictureLoadOptions& options = {});

// A JPEG's rows at 1/denominator, given to the sink as they are decoded, for a picture whose
// whole decoded form need not be held. True when the rows went to the sink, as LoadPicture would
// have decoded them; false when the file is not a JPEG, names a turn or carries a colour
// profile (LoadPicture's picture would differ from its rows): then nothing was decoded. A file
// LoadPicture refuses is refused with its reason; rows may have gone to the sink before.
// The decoding takes up to `threads` threads where the file allows.
Result<bool> LoadJpegRows(const QString& path, int denominator, PictureRowSink& sink, int threads);

// The decoding part of LoadPicture, over a whole file's bytes already in memory.
Result<QImage> decodePicture(const QByteArray& data, const PictureLoadOptions& options = {});

}  // namespace ordelux
