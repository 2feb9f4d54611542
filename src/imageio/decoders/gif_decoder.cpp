// GIF decoding over giflib: the first frame on its logical screen.
#include "imageio/decoders/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "imageio/codec_library.h"
#include "imageio/picture_memory.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

// Decodes a GIF held in memory by letting giflib pull its bytes through a callback. decodeGif
// checks that the library's functions are bound, opens the data, and walks the records up to the
// first image descriptor, keeping the latest transparent index on the way. It then builds a
// palette, takes the picture's memory, blackens the surroundings and fills in the frame's rows.
// The read position and the ran-out mark live in one source object: readBytes updates them, and
// failureOf reads the mark to tell a truncated file from a corrupt one.
constexpr QRgb kBlack = 0xFF000000u;

// Every giflib function this decoder calls, named once: the table's members and their binding.
#define ORDELUX_GIFLIB_FUNCTIONS(X) \
    X(DGifCloseFile)                \
    X(DGifExtensionToGCB)           \
    X(DGifGetExtension)             \
    X(DGifGetExtensionNext)         \
    X(DGifGetImageDesc)             \
    X(DGifGetLine)                  \
    X(DGifGetRecordType)            \
    X(DGifOpen)

struct GifFunctions {
    ORDELUX_GIFLIB_FUNCTIONS(ORDELUX_CODEC_MEMBER)
    static void open(CodecTable<GifFunctions>& table) {
        ORDELUX_CODEC_OPEN(table, ORDELUX_LIBGIF_SONAME, ORDELUX_GIFLIB_FUNCTIONS)
    }
};

const CodecTable<GifFunctions>& giflibTable() { return codecTable<GifFunctions>(); }
// giflib's functions, once decodeGif has found them all there.
const GifFunctions& giflib() { return giflibTable().functions; }

// The file's bytes as giflib reads them; a read past the end tells a file cut short.
struct GifSource {
    // Held by reference, so the bytes must outlive the source.
    const QByteArray& data;
    qsizetype at = 0;
    bool ranOut = false;
};

// giflib takes a short count as a read error. With 10 bytes left and 256 wanted, it copies 10,
// sets ranOut and returns 10; a further call returns 0.
int readBytes(GifFileType* gif, GifByteType* out, int wanted) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const qsizetype left = source->data.size() - source->at;
    const int given = int(std::min<qsizetype>(wanted, left));
    if (given < wanted) source->ranOut = true;
    std::memcpy(out, source->data.constData() + source->at, std::size_t(given));
    source->at += given;
    return given;
}

// giflib's decoder, closed whatever way the decode ends.
class GifFile {
  public:
    // giflib keeps the source's address as UserData, so the source must outlive this object and
    // stay in place. Opening already reads the header, so ranOut can be set here.
    explicit GifFile(GifSource& source) { gif_ = giflib().DGifOpen(&source, readBytes, &error_); }
    ~GifFile() {
        if (gif_) giflib().DGifCloseFile(gif_, &error_);
    }
    // A copy would close the same giflib handle twice.
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    GifFileType* operator->() const { return gif_; }
    explicit operator bool() const { return gif_ != nullptr; }
    // When opening fails there is no GifFileType whose Error could be read, so the code is kept
    // here.
    int openError() const { return error_; }

  private:
    GifFileType* gif_ = nullptr;
    int error_ = 0;
};

// The rows of a frame in the order the file gives them: interlaced frames come in four passes.
std::vector<int> rowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    // For height 10 the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9: each row once. In a
    // very short frame the later passes may be empty.
    constexpr std::array<int, 4> kStart{0, 4, 2, 1};
    constexpr std::array<int, 4> kStep{8, 8, 4, 2};
    for (std::size_t pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
    return rows;
}

// Memory is tested first, as it says nothing about the file. After that ranOut outweighs giflib's
// code, which may name only the symptom of the missing bytes. The size serves the memory message
// alone.
Result<QImage> failureOf(int error, const GifSource& source, QSize size) {
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM)
        return Result<QImage>::failure(reason::outOfMemory(size));
    if (source.ranOut) return Result<QImage>::failure(reason::kIncomplete);
    return Result<QImage>::failure(reason::kCorrupt);
}

}  // namespace

Result<QImage> decodeGif(const QByteArray& data, QSize screen, std::int64_t memoryCeiling) {
    if (!giflibTable().ok())
        return Result<QImage>::failure(codecLibraryMissing(giflibTable().failure));
    GifSource source{data};
    GifFile gif(source);
    if (!gif) return failureOf(gif.openError(), source, QSize());
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (giflib().DGifGetRecordType(gif.operator->(), &record) == GIF_ERROR)
            return failureOf(gif->Error, source, QSize());
        if (record == TERMINATE_RECORD_TYPE) return Result<QImage>::failure(reason::kUnknownFormat);
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (giflib().DGifGetExtension(gif.operator->(), &code, &block) == GIF_ERROR)
                return failureOf(gif->Error, source, QSize());
            // The last graphic control block before the frame says which index is transparent.
            if (code == GRAPHICS_EXT_FUNC_CODE && block) {
                GraphicsControlBlock control{};
                // The block's first byte is its length and the payload follows it. If the
                // conversion fails, the index found earlier stays.
                if (giflib().DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
            }
            // The remaining sub-blocks must be read through to the null that ends them, or the
            // next record type would be read from the middle of this extension.
            while (block)
                if (giflib().DGifGetExtensionNext(gif.operator->(), &block) == GIF_ERROR)
                    return failureOf(gif->Error, source, QSize());
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE) break;
        return Result<QImage>::failure(reason::kCorrupt);
    }
    if (giflib().DGifGetImageDesc(gif.operator->()) == GIF_ERROR)
        return failureOf(gif->Error, source, QSize());
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    // The bounds check keeps every later write inside the picture, both the black bands and the
    // frame's rows.
    if (!colours || frame.Width <= 0 || frame.Height <= 0 ||
        frame.Left + frame.Width > screen.width() || frame.Top + frame.Height > screen.height())
        return Result<QImage>::failure(reason::kCorrupt);
    // A full 256 entries, so that any 8-bit index can be looked up without a check.
    std::array<QRgb, 256> palette;
    palette.fill(kBlack);
    for (int i = 0; i < std::min(colours->ColorCount, 256); ++i)
        palette[std::size_t(i)] =
            qRgb(colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue);
    // Done after the colours are copied, which would otherwise overwrite it.
    if (transparent >= 0 && transparent < 256) palette[std::size_t(transparent)] = kBlack;

    // Widened before multiplying: 30000 x 30000 x 4 is 3.6 billion, too much for a 32-bit int.
    if (memoryCeiling > 0 && std::int64_t(screen.width()) * screen.height() * 4 > memoryCeiling)
        return Result<QImage>::failure(reason::outOfMemory(screen));
    // No pages mapped ahead: the black around the frame is written at once, and the frame's
    // rows are each written once, by the frame, never blacked first.
    QImage image = imageInHugePages(screen, QImage::Format_RGB32);
    if (image.isNull()) return Result<QImage>::failure(reason::outOfMemory(screen));
    const auto blacken = [&image](int top, int left, int width, int rows) {
        for (int y = top; y < top + rows; ++y)
            std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + left, width, kBlack);
    };
    const int right = frame.Left + frame.Width;
    // For a 4 x 3 frame at left 2, top 1 on a 10 x 8 screen: row 0, then 2 columns left and 4
    // right of rows 1 to 3, then rows 4 to 7. Bands may be empty.
    blacken(0, 0, screen.width(), frame.Top);
    blacken(frame.Top, 0, frame.Left, frame.Height);
    blacken(frame.Top, right, screen.width() - right, frame.Height);
    blacken(frame.Top + frame.Height, 0, screen.width(),
            screen.height() - frame.Top - frame.Height);
    std::vector<GifPixelType> line;
    try {
        line.resize(std::size_t(frame.Width));
    } catch (const std::bad_alloc&) {
        return Result<QImage>::failure(reason::outOfMemory(screen));
    }
    for (const int y : rowOrder(frame.Height, frame.Interlace)) {
        // giflib hands out lines in file order, so y only says where this one belongs within the
        // frame.
        if (giflib().DGifGetLine(gif.operator->(), line.data(), frame.Width) == GIF_ERROR)
            return failureOf(gif->Error, source, screen);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(frame.Top + y)) + frame.Left;
        for (int x = 0; x < frame.Width; ++x) out[x] = palette[line[std::size_t(x)]];
    }
    return Result<QImage>::success(std::move(image));
}

}  // namespace ordelux
