// HEIC, HEIF and AVIF over libheif: the primary image, as the file means it to be shown.
#include "imageio/decoders/heif_decoder.h"

#include <libheif/heif.h>

#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/row_bands.h"
#include "imageio/byte_order.h"
#include "imageio/codec_library.h"
#include "imageio/decoders/heif_grid.h"
#include "imageio/picture_limits.h"
#include "imageio/picture_memory.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

using Decoded = Result<SrgbPicture>;

// Every libheif function this decoder calls, named once: the table's members and their binding.
#define ORDELUX_LIBHEIF_FUNCTIONS(X)                  \
    X(heif_context_alloc)                             \
    X(heif_context_free)                              \
    X(heif_context_get_image_handle)                  \
    X(heif_context_get_primary_image_handle)          \
    X(heif_context_read_from_memory_without_copy)     \
    X(heif_context_set_max_decoding_threads)          \
    X(heif_context_set_maximum_image_size_limit)      \
    X(heif_decode_image)                              \
    X(heif_decoding_options_alloc)                    \
    X(heif_decoding_options_free)                     \
    X(heif_image_get_bits_per_pixel_range)            \
    X(heif_image_get_height)                          \
    X(heif_image_get_plane_readonly)                  \
    X(heif_image_get_width)                           \
    X(heif_image_get_content_light_level)             \
    X(heif_image_get_mastering_display_colour_volume) \
    X(heif_image_has_content_light_level)             \
    X(heif_image_has_mastering_display_colour_volume) \
    X(heif_mastering_display_colour_volume_decode)    \
    X(heif_image_handle_get_height)                   \
    X(heif_image_handle_get_ispe_height)              \
    X(heif_image_handle_get_ispe_width)               \
    X(heif_image_handle_get_luma_bits_per_pixel)      \
    X(heif_image_handle_get_nclx_color_profile)       \
    X(heif_image_handle_get_raw_color_profile)        \
    X(heif_image_handle_get_raw_color_profile_size)   \
    X(heif_image_handle_get_width)                    \
    X(heif_image_handle_has_alpha_channel)            \
    X(heif_image_handle_is_premultiplied_alpha)       \
    X(heif_image_handle_release)                      \
    X(heif_image_release)                             \
    X(heif_nclx_color_profile_free)

struct HeifFunctions {
    ORDELUX_LIBHEIF_FUNCTIONS(ORDELUX_CODEC_MEMBER)
    static void open(CodecTable<HeifFunctions>& table) {
        ORDELUX_CODEC_OPEN(table, ORDELUX_LIBHEIF_SONAME, ORDELUX_LIBHEIF_FUNCTIONS)
    }
};

const CodecTable<HeifFunctions>& libheifTable() { return codecTable<HeifFunctions>(); }
// libheif's functions, once an entry point has found them all there.
const HeifFunctions& libheif() { return libheifTable().functions; }

// The brands of still pictures and sequences that libheif reads: HEVC, AV1 and HEIF's own.
bool isHeifBrand(const QByteArray& brand) {
    static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                          "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
    for (const char* known : kBrands)
        if (brand == known) return true;
    return false;
}

Failure reasonOf(const heif_error& error, QSize size, bool decoding = false) {
    // Past the sizes checked before decoding, libheif's limit is a picture larger than its
    // file declares, whatever code it reports that with.
    if (error.subcode == heif_suberror_Security_limit_exceeded && decoding) return reason::kCorrupt;
    switch (error.code) {
        case heif_error_Memory_allocation_error:
            return reason::outOfMemory(size);
        case heif_error_Unsupported_filetype:
        case heif_error_Unsupported_feature:
            return reason::kUnknownFormat;
        case heif_error_Invalid_input:
            if (error.subcode == heif_suberror_End_of_data) return reason::kIncomplete;
            if (error.subcode == heif_suberror_Security_limit_exceeded)
                return tooLargeReason(size.width(), size.height());
            return reason::kCorrupt;
        default:
            return reason::kCorrupt;
    }
}

template <typename T, void (*release)(T*)>
struct Releaser {
    void operator()(T* object) const { release(object); }
};
template <typename T, void (*release)(T*)>
using Owned = std::unique_ptr<T, Releaser<T, release>>;

void releaseHandle(heif_image_handle* handle) { libheif().heif_image_handle_release(handle); }
void releaseImage(heif_image* image) { libheif().heif_image_release(image); }
void releaseNclx(heif_color_profile_nclx* nclx) { libheif().heif_nclx_color_profile_free(nclx); }

// The colour profile, or the nclx description where no profile is given.
ColourDescription colourOf(const heif_image_handle* handle) {
    ColourDescription colour;
    const std::size_t iccSize = libheif().heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0) {
        colour.icc.resize(qsizetype(iccSize));
        if (libheif().heif_image_handle_get_raw_color_profile(handle, colour.icc.data()).code !=
            heif_error_Ok) {
            colour.icc.clear();
            colour.unreadable = true;
        }
        return colour;
    }
    heif_color_profile_nclx* nclx = nullptr;
    const heif_error error = libheif().heif_image_handle_get_nclx_color_profile(handle, &nclx);
    // libheif may hand out the profile with an error about its values: it is ours to free.
    const Owned<heif_color_profile_nclx, releaseNclx> owned(nclx);
    if (error.code == heif_error_Ok && nclx) {
        colour.cicpPrimaries = int(nclx->color_primaries);
        colour.cicpTransfer = int(nclx->transfer_characteristics);
    } else if (nclx) {
        colour.unreadable = true;
    }
    return colour;
}

// An HDR picture's brightest light as its file says it: the content's light level, else the
// peak of the display it was mastered on; 0 when neither is said.
double peakNitsOf(const heif_image* image) {
    if (libheif().heif_image_has_content_light_level(image)) {
        heif_content_light_level level{};
        libheif().heif_image_get_content_light_level(image, &level);
        if (level.max_content_light_level > 0) return level.max_content_light_level;
    }
    if (libheif().heif_image_has_mastering_display_colour_volume(image)) {
        heif_mastering_display_colour_volume coded{};
        heif_decoded_mastering_display_colour_volume volume{};
        libheif().heif_image_get_mastering_display_colour_volume(image, &coded);
        if (libheif().heif_mastering_display_colour_volume_decode(&coded, &volume).code ==
            heif_error_Ok)
            return volume.max_display_mastering_luminance;
    }
    return 0;
}

// Samples of 9 to 16 bits, as libheif gives them (in the low bits of little-endian words),
// widened to full 16-bit RGBA words.
void widenDeepSamples(const std::uint8_t* plane, int stride, int bits, bool alpha, QImage& out) {
    const int maximum = (1 << bits) - 1;
    const int channels = alpha ? 4 : 3;
    (void)out.bits();  // writable once: scanLine() on the bands' threads would each detach
    inRowBands(out.height(), bandsFor(out.height()), [&](int, int from, int to) {
        for (int y = from; y < to; ++y) {
            const std::uint8_t* in = plane + qsizetype(y) * stride;
            auto* line = reinterpret_cast<std::uint16_t*>(const_cast<uchar*>(out.constScanLine(y)));
            for (int x = 0; x < out.width(); ++x, in += 2 * channels, line += 4) {
                for (int c = 0; c < 4; ++c) {
                    if (c == 3 && !alpha) {
                        line[c] = 65535;
                        continue;
                    }
                    const int v = std::min(int(le16(in + 2 * c)), maximum);
                    line[c] = std::uint16_t((v * 65535 + maximum / 2) / maximum);
                }
            }
        }
    });
}

// Whether the file ends before its boxes do: a top-level box running past the end, or no 'meta'
// box (which every HEIF file has, after its 'ftyp') before the end.
bool cutShort(const QByteArray& d) {
    qsizetype at = 0;
    bool meta = false;
    while (at + 8 <= d.size()) {
        std::uint64_t size = be32(d, at);
        if (d.mid(at + 4, 4) == "meta") meta = true;
        if (size == 1) {
            if (at + 16 > d.size()) return true;
            size = std::uint64_t(be32(d, at + 8)) << 32 | be32(d, at + 12);
        } else if (size == 0) {  // to the end of the file
            return !meta;
        }
        if (size < 8 || size > std::uint64_t(d.size() - at)) return true;
        at += qsizetype(size);
    }
    return !meta || at != d.size();
}

// The nclx values that decide how libheif turns a picture's YCbCr into RGB (none: its defaults).
struct YcbcrDescription {
    bool given = false;
    int matrix = 0, range = 0, primaries = 0, transfer = 0;
    bool operator==(const YcbcrDescription&) const = default;
};
YcbcrDescription ycbcrOf(const heif_image_handle* handle) {
    heif_color_profile_nclx* nclx = nullptr;
    const heif_error error = libheif().heif_image_handle_get_nclx_color_profile(handle, &nclx);
    const Owned<heif_color_profile_nclx, releaseNclx> owned(nclx);
    if (error.code != heif_error_Ok || !nclx) return {};
    return {true, int(nclx->matrix_coefficients), int(nclx->full_range_flag),
            int(nclx->color_primaries), int(nclx->transfer_characteristics)};
}

// A context over a file whose tiles are shown: null when libheif cannot read it.
struct ShownTiles {
    std::unique_ptr<heif_context, void (*)(heif_context*)> context{nullptr, nullptr};
};
ShownTiles openShownTiles(const QByteArray& shown, int sizeLimit) {
    ShownTiles opened{{libheif().heif_context_alloc(), libheif().heif_context_free}};
    if (!opened.context) return opened;
    libheif().heif_context_set_maximum_image_size_limit(opened.context.get(), sizeLimit);
    if (libheif()
            .heif_context_read_from_memory_without_copy(opened.context.get(), shown.constData(),
                                                        std::size_t(shown.size()), nullptr)
            .code != heif_error_Ok)
        opened.context.reset();
    return opened;
}

// The rows [first, second) of the picture shown of an 8-bit grid without alpha, each of its tiles
// that reaches them decoded on its own (none larger than `sizeLimit` on a side, as for the whole
// picture), side by side on the band threads, into interleaved RGB samples of those rows: the
// same samples libheif puts together, without its single thread turning the whole picture's YCbCr
// into RGB at the end, nor the tiles no wanted row lies on decoded at all (`decodedTiles`, when
// given, is told how many were). Nothing (and the whole picture is decoded as one) for a grid
// whose tiles are not all alike or do not cover it, whose tiles' YCbCr is described otherwise than
// the grid's, or whose tiles do not decode as their boxes say: libheif then judges the file as it
// always has.
QImage decodeTilesSideBySide(const QByteArray& data, const HeifGridLayout& grid,
                             const heif_image_handle* gridHandle, QSize declared, int sizeLimit,
                             std::int64_t memoryCeiling, std::pair<int, int> wanted,
                             int* decodedTiles = nullptr) {
    const HeifGridLayout* const layout = &grid;
    if (layout->transformed) return {};
    const QSize size = layout->size;  // as the tiles are put together, before the grid's turn
    if ((layout->quarterTurns % 2 ? size.transposed() : size) != declared) return {};
    const int first = std::clamp(wanted.first, 0, declared.height());
    const int last = std::clamp(wanted.second, first, declared.height());
    if (first == last) return {};
    const QByteArray shown = withTilesShown(data, *layout);
    const ShownTiles checked = openShownTiles(shown, sizeLimit);
    if (!checked.context) return {};
    heif_context* const context = checked.context.get();
    const YcbcrDescription gridYcbcr = ycbcrOf(gridHandle);
    std::vector<Owned<heif_image_handle, releaseHandle>> tiles;
    QSize tileSize;
    for (const std::uint32_t id : layout->tiles) {
        heif_image_handle* raw = nullptr;
        if (libheif().heif_context_get_image_handle(context, id, &raw).code != heif_error_Ok)
            return {};
        tiles.emplace_back(raw);
        const QSize side(libheif().heif_image_handle_get_width(raw),
                         libheif().heif_image_handle_get_height(raw));
        if (tileSize.isEmpty()) tileSize = side;
        if (side.isEmpty() || side != tileSize ||
            libheif().heif_image_handle_has_alpha_channel(raw) ||
            libheif().heif_image_handle_get_luma_bits_per_pixel(raw) > 8 ||
            ycbcrOf(raw) != gridYcbcr)
            return {};
    }
    if (std::int64_t(tileSize.width()) * layout->columns < size.width() ||
        std::int64_t(tileSize.height()) * layout->rows < size.height())
        return {};

    // The copy of the file with its tiles shown, the picture's samples and ours after them, and on
    // each thread a tile's YCbCr, its RGB and libde265's own picture.
    const int workers = std::clamp(bandThreads(), 1, int(tiles.size()));
    const std::int64_t pixels = std::int64_t(declared.width()) * (last - first);
    const std::int64_t tilePixels = std::int64_t(tileSize.width()) * tileSize.height();
    if (memoryCeiling > 0 &&
        data.size() + pixels * 3 + pixels * 4 + workers * tilePixels * 8 > memoryCeiling)
        return {};
    // libheif turns a grid anticlockwise by its 'irot': where a pixel of the tiles put
    // together lands in the picture shown.
    const int turns = layout->quarterTurns;
    const auto turned = [&](int x, int y) {
        switch (turns) {
            case 1:
                return QPoint(y, size.width() - 1 - x);
            case 2:
                return QPoint(size.width() - 1 - x, size.height() - 1 - y);
            default:
                return QPoint(size.height() - 1 - y, x);
        }
    };
    // The rows of the picture shown that a tile's part [left, left + width) x [top, top + height)
    // of the tiles put together lands on.
    const auto shownRowsOf = [&](int left, int top, int width, int height) {
        switch (turns) {
            case 0:
                return std::pair(top, top + height);
            case 1:
                return std::pair(size.width() - left - width, size.width() - left);
            case 2:
                return std::pair(size.height() - top - height, size.height() - top);
            default:
                return std::pair(left, left + width);
        }
    };
    auto samples = std::make_unique<PictureMemory>(QSize(declared.width(), last - first),
                                                   QImage::Format_RGB888);
    if (!samples->ok()) return {};
    const std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(
        libheif().heif_decoding_options_alloc(), libheif().heif_decoding_options_free);
    if (!options) return {};
    QImage& picture = samples->image();
    uchar* const into = picture.bits();  // writable once, before the threads
    const qsizetype intoStride = picture.bytesPerLine();
    std::atomic<int> next{0}, decoded{0};
    std::atomic<bool> failed{false};
    const int count = int(tiles.size());
    runBands(workers, [&](int) {
        // A context of its own: libheif reads a tile's data through its context's one reader,
        // which threads sharing it would move under each other.
        const ShownTiles own = openShownTiles(shown, sizeLimit);
        if (!own.context) {
            failed = true;
            return;
        }
        for (int t = next++; t < count && !failed; t = next++) {
            // Tiles wholly past the picture's edge are never seen: not decoded.
            const int left = t % layout->columns * tileSize.width();
            const int top = t / layout->columns * tileSize.height();
            if (left >= size.width() || top >= size.height()) continue;
            // Nor are the tiles no wanted row lies on.
            const int width = std::min(tileSize.width(), size.width() - left);
            const int height = std::min(tileSize.height(), size.height() - top);
            const auto [shownFirst, shownLast] = shownRowsOf(left, top, width, height);
            if (shownLast <= first || shownFirst >= last) continue;
            ++decoded;
            heif_image_handle* rawHandle = nullptr;
            heif_image* raw = nullptr;
            if (libheif()
                    .heif_context_get_image_handle(own.context.get(), layout->tiles[std::size_t(t)],
                                                   &rawHandle)
                    .code != heif_error_Ok) {
                failed = true;
                return;
            }
            const Owned<heif_image_handle, releaseHandle> handle(rawHandle);
            if (libheif()
                    .heif_decode_image(handle.get(), &raw, heif_colorspace_RGB,
                                       heif_chroma_interleaved_RGB, options.get())
                    .code != heif_error_Ok) {
                failed = true;
                return;
            }
            const Owned<heif_image, releaseImage> tile(raw);
            int stride = 0;
            const std::uint8_t* plane =
                libheif().heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
            if (!plane ||
                libheif().heif_image_get_width(raw, heif_channel_interleaved) != tileSize.width() ||
                libheif().heif_image_get_height(raw, heif_channel_interleaved) !=
                    tileSize.height()) {
                failed = true;
                return;
            }
            if (turns == 0) {
                for (int y = std::max(0, first - top); y < std::min(height, last - top); ++y)
                    std::memcpy(
                        into + qsizetype(top + y - first) * intoStride + qsizetype(left) * 3,
                        plane + qsizetype(y) * stride, std::size_t(width) * 3);
                continue;
            }
            // Turned as it is put in place: no second picture for the turn.
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* from = plane + qsizetype(y) * stride;
                for (int x = 0; x < width; ++x, from += 3) {
                    const QPoint to = turned(left + x, top + y);
                    if (to.y() < first || to.y() >= last) continue;
                    std::memcpy(
                        into + qsizetype(to.y() - first) * intoStride + qsizetype(to.x()) * 3, from,
                        3);
                }
            }
        }
    });
    if (failed) return {};
    if (decodedTiles) *decodedTiles = decoded;
    return std::move(samples->image());
}

}  // namespace

bool isHeifFile(const QByteArray& d) {
    if (d.size() < 16 || d.mid(4, 4) != "ftyp") return false;
    const qsizetype boxSize = qsizetype(be32(d, 0));
    if (isHeifBrand(d.mid(8, 4))) return true;
    // Compatible brands follow the major brand and its version.
    for (qsizetype at = 16; at + 4 <= std::min(boxSize, d.size()); at += 4)
        if (isHeifBrand(d.mid(at, 4))) return true;
    return false;
}

HeifDeclared readHeifDeclared(const QByteArray& data) {
    if (!libheifTable().ok()) return {};  // the load says why
    const std::unique_ptr<heif_context, void (*)(heif_context*)> context(
        libheif().heif_context_alloc(), libheif().heif_context_free);
    if (!context) return {};
    libheif().heif_context_set_maximum_image_size_limit(context.get(), kMaxPictureLongSide);
    heif_image_handle* rawHandle = nullptr;
    if (libheif()
                .heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                            std::size_t(data.size()), nullptr)
                .code != heif_error_Ok ||
        libheif().heif_context_get_primary_image_handle(context.get(), &rawHandle).code !=
            heif_error_Ok)
        return {};
    const Owned<heif_image_handle, releaseHandle> handle(rawHandle);
    return {QSize(libheif().heif_image_handle_get_width(handle.get()),
                  libheif().heif_image_handle_get_height(handle.get())),
            libheif().heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8};
}

namespace {

// The primary image of a whole file, opened and weighed, nothing of it decoded yet.
struct Primary {
    std::unique_ptr<heif_context, void (*)(heif_context*)> context{nullptr,
                                                                   libheif().heif_context_free};
    Owned<heif_image_handle, releaseHandle> handle;
    QSize declared;
    int sizeLimit = 0;  // what decoding may make on a side, plus one
    bool alpha = false;
    bool deep = false;  // more than 8 bits a sample
    ColourDescription colour;
    // An HDR picture's light levels come with libheif's picture of the whole grid.
    bool hdr() const { return colour.cicpTransfer == 16 || colour.cicpTransfer == 18; }
};
using Opened = Result<Primary>;

// The file's primary image, refused as a load refuses it before decoding: a file cut short, a
// size beyond the limits or beyond memory.
Opened openPrimary(const QByteArray& data) {
    if (!libheifTable().ok()) return Opened::failure(codecLibraryMissing(libheifTable().failure));
    Primary primary;
    primary.context.reset(libheif().heif_context_alloc());
    heif_context* const context = primary.context.get();
    if (!context) return Opened::failure(reason::outOfMemory(QSize()));
    if (cutShort(data)) return Opened::failure(reason::kIncomplete);
    // libheif refuses larger pictures itself, before it takes their memory.
    libheif().heif_context_set_maximum_image_size_limit(context, kMaxPictureLongSide);
    libheif().heif_context_set_max_decoding_threads(context, bandThreads());
    heif_error error = libheif().heif_context_read_from_memory_without_copy(
        context, data.constData(), std::size_t(data.size()), nullptr);
    if (error.code != heif_error_Ok) return Opened::failure(reasonOf(error, QSize()));
    heif_image_handle* rawHandle = nullptr;
    error = libheif().heif_context_get_primary_image_handle(context, &rawHandle);
    if (error.code != heif_error_Ok) return Opened::failure(reasonOf(error, QSize()));
    primary.handle.reset(rawHandle);
    const heif_image_handle* const handle = primary.handle.get();

    const QSize declared(libheif().heif_image_handle_get_width(handle),
                         libheif().heif_image_handle_get_height(handle));
    if (declared.width() <= 0 || declared.height() <= 0) return Opened::failure(reason::kCorrupt);
    if (!pictureSizeAllowed(declared.width(), declared.height()))
        return Opened::failure(tooLargeReason(declared.width(), declared.height()));
    // The decoded samples and our picture are both needed at once; libheif's own planes too.
    if (!pictureFitsInMemory(declared, QImage::Format_RGBA64))
        return Opened::failure(reason::outOfMemory(declared));
    // The picture's size before its turn and crop, padded to whole coding blocks, is the largest
    // that decoding may make: libheif then refuses a grid that claims a larger one (a 951-byte
    // file declaring 24 x 16 otherwise had it put together a 64536-wide picture, up to 23 GB of
    // memory). HEVC codes whole blocks of up to 64 x 64 (a 300 x 204 picture is coded 304 x 208,
    // a 16 x 16 one 64 x 64 by x265), cropped back by libheif; 128 covers AV1's superblocks too.
    const int stored = std::max({libheif().heif_image_handle_get_ispe_width(handle),
                                 libheif().heif_image_handle_get_ispe_height(handle),
                                 declared.width(), declared.height()});
    constexpr int kLargestCodingBlock = 128;
    const int coded =
        (stored + kLargestCodingBlock - 1) / kLargestCodingBlock * kLargestCodingBlock;
    libheif().heif_context_set_maximum_image_size_limit(context, coded + 1);
    primary.declared = declared;
    primary.sizeLimit = coded + 1;
    primary.alpha = libheif().heif_image_handle_has_alpha_channel(handle);
    primary.deep = libheif().heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    primary.colour = colourOf(handle);
    return Opened::success(std::move(primary));
}

}  // namespace

Result<SrgbPicture> decodeHeif(const QByteArray& data, std::int64_t memoryCeiling, HeifTiles tiles,
                               bool* sideBySide) {
    if (sideBySide) *sideBySide = false;
    Opened opened = openPrimary(data);
    if (!opened.ok()) return Decoded::failure(std::move(opened.error));
    const Primary& primary = opened.value;
    const heif_image_handle* const handle = primary.handle.get();
    const QSize declared = primary.declared;
    const bool alpha = primary.alpha;
    const bool deep = primary.deep;
    // libheif's interleaved samples, our picture and, for deeper samples, their 16-bit words,
    // all held at once: within the load's ceiling before libheif is asked to decode.
    if (memoryCeiling > 0) {
        const std::int64_t pixels = std::int64_t(declared.width()) * declared.height();
        const std::int64_t samples = pixels * (alpha ? 4 : 3) * (deep ? 2 : 1);
        if (samples + pixels * 4 + (deep ? pixels * 8 : 0) > memoryCeiling)
            return Decoded::failure(reason::outOfMemory(declared));
    }
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    const std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(
        libheif().heif_decoding_options_alloc(), libheif().heif_decoding_options_free);
    if (!options) return Decoded::failure(reason::outOfMemory(declared));
    options->convert_hdr_to_8bit = 0;  // we narrow, after the colours are converted
    ColourDescription colour = primary.colour;
    QImage tiled;
    if (tiles == HeifTiles::SideBySide && !alpha && !deep && !primary.hdr())
        if (const std::optional<HeifGridLayout> grid = heifGridLayoutOf(data))
            tiled = decodeTilesSideBySide(data, *grid, handle, declared, primary.sizeLimit,
                                          memoryCeiling, {0, declared.height()});
    Owned<heif_image, releaseImage> image;
    QSize size = declared;
    int stride = 0;
    const std::uint8_t* plane = nullptr;
    if (!tiled.isNull()) {
        if (sideBySide) *sideBySide = true;
        plane = tiled.constBits();
        stride = int(tiled.bytesPerLine());
    } else {
        heif_image* rawImage = nullptr;
        const heif_error error = libheif().heif_decode_image(handle, &rawImage, heif_colorspace_RGB,
                                                             chroma, options.get());
        if (error.code != heif_error_Ok) return Decoded::failure(reasonOf(error, declared, true));
        image.reset(rawImage);
        size = QSize(libheif().heif_image_get_width(image.get(), heif_channel_interleaved),
                     libheif().heif_image_get_height(image.get(), heif_channel_interleaved));
        plane =
            libheif().heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
        // libheif shows the picture at the size the file declares, its turn and crop applied.
        // Any other size is a file that contradicts itself (a crop reaching past its picture),
        // and a picture larger than declared would take memory the checks above never allowed.
        if (!plane || size != declared) return Decoded::failure(reason::kCorrupt);
        colour.peakNits = peakNitsOf(image.get());
    }
    PictureMemory out(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!out.ok()) return Decoded::failure(reason::outOfMemory(size));
    ColourVerdict verdict;
    if (deep) {
        const int sampleBits =
            libheif().heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
        PictureMemory samples(size, QImage::Format_RGBA64);
        if (!samples.ok()) return Decoded::failure(reason::outOfMemory(size));
        widenDeepSamples(plane, stride, std::clamp(sampleBits, 9, 16), alpha, samples.image());
        verdict = convertToSrgb(
            {samples.image().constBits(), samples.image().bytesPerLine(), SampleLayout::Rgba16},
            colour, out.image());
    } else {
        verdict = convertToSrgb({plane, stride, alpha ? SampleLayout::Rgba8 : SampleLayout::Rgb8},
                                colour, out.image());
    }
    QImage picture = std::move(out.image());
    // Premultiplied in the file: so it is flattened, without dividing by alpha first.
    if (alpha && libheif().heif_image_handle_is_premultiplied_alpha(handle))
        picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return Decoded::success({std::move(picture), verdict});
}

std::optional<HeifRows> decodeHeifRows(const QByteArray& data, PictureRowSink& sink,
                                       std::int64_t memoryCeiling) {
    // Any other picture is declined before libheif reads the file.
    const std::optional<HeifGridLayout> grid = heifGridLayoutOf(data);
    if (!grid || grid->transformed) return std::nullopt;
    const Opened opened = openPrimary(data);
    if (!opened.ok()) return std::nullopt;
    const Primary& primary = opened.value;
    if (primary.alpha || primary.deep || primary.hdr()) return std::nullopt;
    // Colours that need lcms2 where it cannot be opened: decodeHeif refuses the file, naming it.
    if (!describesSrgb(primary.colour) && !colourLibraryFailure().isEmpty()) return std::nullopt;
    const QSize declared = primary.declared;
    // Each band's thread turns its rows into sRGB and hands them over itself.
    const int bands = bandsFor(declared.height());
    if (!sink.begin(declared, bands)) return std::nullopt;
    const auto [first, last] = sink.neededRows();
    HeifRows out;
    const QImage samples =
        decodeTilesSideBySide(data, *grid, primary.handle.get(), declared, primary.sizeLimit,
                              memoryCeiling, {first, last}, &out.decodedTiles);
    if (samples.isNull()) return std::nullopt;
    const int from = std::max(0, first);  // samples' first row
    // A few rows at a time: the colours are converted as they are handed over, never held whole.
    constexpr int kRowsAtOnce = 16;
    std::atomic<bool> noMemory{false};
    std::atomic<int> verdict{-1};
    inRowBands(samples.height(), bands, [&](int, int begin, int end) {
        QImage converted(declared.width(), kRowsAtOnce, QImage::Format_RGB32);
        if (converted.isNull()) {
            noMemory = true;
            return;
        }
        std::vector<const QRgb*> rows(kRowsAtOnce);
        for (int at = begin; at < end; at += kRowsAtOnce) {
            const int count = std::min(kRowsAtOnce, end - at);
            QImage part(converted.bits(), converted.width(), count, converted.bytesPerLine(),
                        QImage::Format_RGB32);
            const ColourVerdict given = convertToSrgb(
                {samples.constScanLine(at), samples.bytesPerLine(), SampleLayout::Rgb8},
                primary.colour, part);
            verdict = int(given);
            for (int i = 0; i < count; ++i)
                rows[std::size_t(i)] = reinterpret_cast<const QRgb*>(converted.constScanLine(i));
            sink.rows(from + at, rows.data(), count);
        }
    });
    if (noMemory || verdict < 0) return std::nullopt;
    out.colour = ColourVerdict(verdict.load());
    return out;
}

}  // namespace ordelux
