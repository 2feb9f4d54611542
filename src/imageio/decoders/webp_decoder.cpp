// WebP decoding over libwebp: still pictures and the first frame of an animation.
#include "imageio/decoders/webp_decoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "imageio/byte_order.h"
#include "imageio/codec_library.h"
#include "imageio/picture_limits.h"
#include "imageio/picture_memory.h"
#include "imageio/picture_orientation.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

// Every function this decoder takes from libwebp and from libwebpdemux, named once: the table's
// members and their binding. The headers' inline WebPGetFeatures, WebPInitDecoderConfig and
// WebPDemux only pass their ABI version on to these *Internal functions.
#define ORDELUX_LIBWEBP_FUNCTIONS(X) \
    X(WebPDecode)                    \
    X(WebPFreeDecBuffer)             \
    X(WebPGetFeaturesInternal)       \
    X(WebPGetInfo)                   \
    X(WebPInitDecoderConfigInternal)
#define ORDELUX_LIBWEBPDEMUX_FUNCTIONS(X) \
    X(WebPDemuxDelete)                    \
    X(WebPDemuxGetChunk)                  \
    X(WebPDemuxGetFrame)                  \
    X(WebPDemuxGetI)                      \
    X(WebPDemuxInternal)                  \
    X(WebPDemuxReleaseChunkIterator)      \
    X(WebPDemuxReleaseIterator)

struct WebPFunctions {
    ORDELUX_LIBWEBP_FUNCTIONS(ORDELUX_CODEC_MEMBER)
    ORDELUX_LIBWEBPDEMUX_FUNCTIONS(ORDELUX_CODEC_MEMBER)
    static void open(CodecTable<WebPFunctions>& table) {
        ORDELUX_CODEC_OPEN(table, ORDELUX_LIBWEBP_SONAME, ORDELUX_LIBWEBP_FUNCTIONS)
        ORDELUX_CODEC_OPEN(table, ORDELUX_LIBWEBPDEMUX_SONAME, ORDELUX_LIBWEBPDEMUX_FUNCTIONS)
    }
};

const CodecTable<WebPFunctions>& libwebpTable() { return codecTable<WebPFunctions>(); }
// libwebp's functions, once an entry point has found them all there.
const WebPFunctions& libwebp() { return libwebpTable().functions; }

// A demuxer of the whole file, deleted with it.
using Demuxer = std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)>;
Demuxer demuxerOf(const QByteArray& d) {
    const WebPData whole{reinterpret_cast<const std::uint8_t*>(d.constData()),
                         std::size_t(d.size())};
    return Demuxer(libwebp().WebPDemuxInternal(&whole, 0, nullptr, WEBP_DEMUX_ABI_VERSION),
                   libwebp().WebPDemuxDelete);
}

// Turns a whole WebP file held in memory into an sRGB picture. decodeWebP has decodePixels check
// the file's length, header and size before any picture memory is taken. A still picture is then
// decoded whole, and an animation yields its first frame laid on a transparent canvas. Both paths
// end in decodeInto, which writes straight into the picture's rows. The colour profile is fetched
// by a separate pass over the container, and the conversion then runs in place on the decoded
// pixels.
constexpr WEBP_CSP_MODE kArgb32Layout = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;

// The size serves only the out-of-memory reason, so a caller that does not know it yet may pass an
// empty one. Statuses without a case of their own, such as an unsupported feature, count as
// corrupt.
Failure reasonOf(VP8StatusCode status, QSize size) {
    switch (status) {
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return reason::kIncomplete;
        case VP8_STATUS_OUT_OF_MEMORY:
            return reason::outOfMemory(size);
        default:
            return reason::kCorrupt;
    }
}

// Decodes one bitstream into a rectangle of the picture at (x, y).
VP8StatusCode decodeInto(const std::uint8_t* bytes, std::size_t length, QImage& image, int x, int y,
                         int width, int height) {
    WebPDecoderConfig config;
    if (!libwebp().WebPInitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION))
        return VP8_STATUS_INVALID_PARAM;
    const std::size_t stride = std::size_t(image.bytesPerLine());
    config.output.colorspace = kArgb32Layout;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits() + std::size_t(y) * stride + std::size_t(x) * 4;
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = stride * std::size_t(height - 1) + std::size_t(width) * 4;
    const VP8StatusCode status = libwebp().WebPDecode(bytes, length, &config);
    libwebp().WebPFreeDecBuffer(&config.output);
    return status;
}

// The first frame of an animation, on its canvas cleared to transparent, as players show it:
// decoded straight into the picture, without a second canvas for the whole animation.
// The one picture a decode takes, the canvas of an animation's first frame included, within
// the load's ceiling (0: none) before it is taken.
bool beyondCeiling(QSize size, std::int64_t memoryCeiling) {
    return memoryCeiling > 0 && std::int64_t(size.width()) * size.height() * 4 > memoryCeiling;
}

Result<QImage> firstFrame(const QByteArray& d, QSize size, std::int64_t memoryCeiling) {
    const Demuxer demuxer = demuxerOf(d);
    if (!demuxer) return Result<QImage>::failure(reason::kCorrupt);
    WebPIterator frame{};
    if (!libwebp().WebPDemuxGetFrame(demuxer.get(), 1, &frame))
        return Result<QImage>::failure(reason::kCorrupt);
    const std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> releaseFrame(
        &frame, libwebp().WebPDemuxReleaseIterator);
    if (frame.width <= 0 || frame.height <= 0 || frame.x_offset + frame.width > size.width() ||
        frame.y_offset + frame.height > size.height())
        return Result<QImage>::failure(reason::kCorrupt);
    if (beyondCeiling(size, memoryCeiling))
        return Result<QImage>::failure(reason::outOfMemory(size));
    PictureMemory memory(size, QImage::Format_ARGB32);
    if (!memory.ok()) return Result<QImage>::failure(reason::outOfMemory(size));
    QImage& image = memory.image();
    image.fill(Qt::transparent);
    const VP8StatusCode status =
        decodeInto(frame.fragment.bytes, frame.fragment.size, image, frame.x_offset, frame.y_offset,
                   frame.width, frame.height);
    if (status != VP8_STATUS_OK) return Result<QImage>::failure(reasonOf(status, size));
    return Result<QImage>::success(std::move(image));
}

// What an extended file says in its ICCP and EXIF chunks; a simple one says nothing.
struct WebPMetadata {
    ColourDescription colour;
    int orientation = 1;
};
WebPMetadata metadataOf(const QByteArray& d) {
    WebPMetadata metadata;
    const Demuxer demuxer = demuxerOf(d);
    if (!demuxer) return metadata;
    const std::uint32_t flags = libwebp().WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS);
    WebPChunkIterator chunk{};
    if (flags & ICCP_FLAG) {
        if (libwebp().WebPDemuxGetChunk(demuxer.get(), "ICCP", 1, &chunk)) {
            metadata.colour.icc = QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes),
                                             qsizetype(chunk.chunk.size));
            libwebp().WebPDemuxReleaseChunkIterator(&chunk);
        } else {
            metadata.colour.unreadable = true;  // flagged, but not there
        }
    }
    if ((flags & EXIF_FLAG) && libwebp().WebPDemuxGetChunk(demuxer.get(), "EXIF", 1, &chunk)) {
        const ExifFacts facts = readExif(chunk.chunk.bytes, chunk.chunk.size);
        libwebp().WebPDemuxReleaseChunkIterator(&chunk);
        metadata.orientation = facts.orientation;
        metadata.colour.exifAdobeRgb = facts.adobeRgb;
    }
    return metadata;
}

Result<QImage> decodePixels(const QByteArray& d, std::int64_t memoryCeiling) {
    // The container's length covers the whole file: a shorter file lost its end.
    if (d.size() < 12 || std::int64_t(le32(d, 4)) + 8 > d.size())
        return Result<QImage>::failure(reason::kIncomplete);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(d.constData());
    const std::size_t length = std::size_t(d.size());
    WebPBitstreamFeatures features{};
    VP8StatusCode status =
        libwebp().WebPGetFeaturesInternal(bytes, length, &features, WEBP_DECODER_ABI_VERSION);
    if (status != VP8_STATUS_OK) return Result<QImage>::failure(reasonOf(status, QSize()));
    const QSize size(features.width, features.height);
    if (!pictureSizeAllowed(size.width(), size.height()))
        return Result<QImage>::failure(tooLargeReason(size.width(), size.height()));
    if (features.has_animation) return firstFrame(d, size, memoryCeiling);
    if (beyondCeiling(size, memoryCeiling))
        return Result<QImage>::failure(reason::outOfMemory(size));

    PictureMemory memory(size, features.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!memory.ok()) return Result<QImage>::failure(reason::outOfMemory(size));
    QImage& image = memory.image();
    status = decodeInto(bytes, length, image, 0, 0, size.width(), size.height());
    if (status != VP8_STATUS_OK) return Result<QImage>::failure(reasonOf(status, size));
    return Result<QImage>::success(std::move(image));
}

}  // namespace

QSize webpDeclaredSize(const QByteArray& start) {
    if (!libwebpTable().ok()) return {};  // the load says why
    int width = 0;
    int height = 0;
    if (!libwebp().WebPGetInfo(reinterpret_cast<const std::uint8_t*>(start.constData()),
                               std::size_t(start.size()), &width, &height))
        return {};
    return QSize(width, height);
}

Result<SrgbPicture> decodeWebP(const QByteArray& d, std::int64_t memoryCeiling) {
    if (!libwebpTable().ok())
        return Result<SrgbPicture>::failure(codecLibraryMissing(libwebpTable().failure));
    Result<QImage> decoded = decodePixels(d, memoryCeiling);
    if (!decoded.ok()) return Result<SrgbPicture>::failure(decoded.error);
    QImage& image = decoded.value;
    const WebPMetadata metadata = metadataOf(d);
    const ColourVerdict verdict = convertToSrgb(
        {image.constBits(), image.bytesPerLine(), SampleLayout::Rgb32}, metadata.colour, image);
    return Result<SrgbPicture>::success({std::move(image), verdict, metadata.orientation});
}

}  // namespace ordelux
