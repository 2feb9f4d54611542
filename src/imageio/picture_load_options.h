// How a picture is to be loaded, and what it may warn of: the loader's options as its format
// handlers and decoders take them.
#pragma once

#include <QImage>
#include <QSize>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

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
    // The rows [first, second) the sink has use for, asked once begin() said yes. The decoder
    // may skip the others and give them to the sink or not. A JPEG's still has their data read,
    // so that the whole file is judged; a HEIF grid's leaves out the tiles they alone lie on.
    virtual std::pair<int, int> neededRows() const { return {0, INT_MAX}; }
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
    // The samples as the file holds them, their colours described beside them, unconverted.
    bool fileColours = false;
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

}  // namespace ordelux
