// WebP decoding over libwebp: still pictures and the first frame of an animation.
#include "surface/webp_decoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "surface/picture_format.h"
#include "surface/picture_limits.h"
#include "surface/picture_memory.h"
#include "surface/picture_reasons.h"

namespace {

// Turns WebP bytes into a QImage, or into a failure carrying a reason. decodeWebP checks the
// container length, reads the features and tests the size against the limits before any pixel
// memory is requested. A still picture is then decoded by libwebp straight into the image's own
// memory, while an animation goes through firstFrame, which copies one composed canvas out of the
// decoder. Both paths use this channel order, chosen by byte order so that libwebp's bytes match
// Qt's 32-bit pixels.
constexpr WEBP_CSP_MODE kArgb32Layout = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;

// Only the out-of-memory reason uses `size`; every status not named here, unsupported features
// included, counts as corrupt.
QString reasonOf(VP8StatusCode status, QSize size) {
    switch (status) {
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return reason::kIncomplete;
        case VP8_STATUS_OUT_OF_MEMORY:
            return reason::outOfMemory(size);
        default:
            return reason::kCorrupt;
    }
}

// The first frame of an animation, composed on its canvas by libwebp's own animation decoder.
Result<QImage> firstFrame(const QByteArray& d, QSize size) {
    // Only a view of the bytes: `d` must outlive the decoder, which reads from it without a copy.
    WebPData whole{reinterpret_cast<const std::uint8_t*>(d.constData()), std::size_t(d.size())};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return Result<QImage>::failure(reason::kCorrupt);
    options.color_mode = kArgb32Layout;
    options.use_threads = 0;
    const std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
        WebPAnimDecoderNew(&whole, &options), WebPAnimDecoderDelete);
    WebPAnimInfo info{};
    // The copy below takes its row length and row count from `size`, so a canvas of another size
    // must be refused first.
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) ||
        QSize(int(info.canvas_width), int(info.canvas_height)) != size)
        return Result<QImage>::failure(reason::kCorrupt);
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp))
        return Result<QImage>::failure(reason::kCorrupt);
    PictureMemory memory(size, QImage::Format_ARGB32);
    if (!memory.ok()) return Result<QImage>::failure(reason::outOfMemory(size));
    QImage& image = memory.image();
    // The canvas belongs to the decoder and goes with it, hence the copy. Its rows are packed at 4
    // bytes a pixel: with a width of 100, row 2 starts at byte 800.
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(image.scanLine(y), pixels + std::size_t(y) * std::size_t(size.width()) * 4,
                    std::size_t(size.width()) * 4);
    return Result<QImage>::success(std::move(image));
}

}  // namespace

Result<QImage> decodeWebP(const QByteArray& d) {
    // The container's length covers the whole file: a shorter file lost its end.
    if (d.size() < 12 || std::int64_t(le32(d, 4)) + 8 > d.size())
        return Result<QImage>::failure(reason::kIncomplete);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(d.constData());
    const std::size_t length = std::size_t(d.size());
    WebPBitstreamFeatures features{};
    VP8StatusCode status = WebPGetFeatures(bytes, length, &features);
    if (status != VP8_STATUS_OK) return Result<QImage>::failure(reasonOf(status, QSize()));
    const QSize size(features.width, features.height);
    if (!pictureSizeAllowed(size.width(), size.height()))
        return Result<QImage>::failure(tooLargeReason(size.width(), size.height()));
    // WebPDecode handles still pictures only, so animations must leave here.
    if (features.has_animation) return firstFrame(d, size);

    PictureMemory memory(size, features.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!memory.ok()) return Result<QImage>::failure(reason::outOfMemory(size));
    QImage& image = memory.image();
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return Result<QImage>::failure(reason::kCorrupt);
    config.output.colorspace = kArgb32Layout;
    // With external memory libwebp writes into the image and never frees it, so WebPFreeDecBuffer
    // below leaves the pixels intact.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = std::size_t(image.sizeInBytes());
    status = WebPDecode(bytes, length, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return Result<QImage>::failure(reasonOf(status, size));
    return Result<QImage>::success(std::move(image));
}
