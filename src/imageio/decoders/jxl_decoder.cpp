// JPEG XL over libjxl: the first frame, as the file means it to be shown.
#include "imageio/decoders/jxl_decoder.h"

#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/row_bands.h"
#include "imageio/decoders/codec_library.h"
#include "imageio/hdr_tone_map.h"
#include "imageio/picture_limits.h"
#include "imageio/picture_memory.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

using Decoded = Result<SrgbPicture>;

// Every function this decoder takes from libjxl and from libjxl_threads, named once: the
// table's members and their binding. The parallel runner is handed to libjxl as a callback.
#define ORDELUX_LIBJXL_FUNCTIONS(X)       \
    X(JxlDecoderCloseInput)               \
    X(JxlDecoderCreate)                   \
    X(JxlDecoderDestroy)                  \
    X(JxlDecoderGetBasicInfo)             \
    X(JxlDecoderGetColorAsEncodedProfile) \
    X(JxlDecoderGetColorAsICCProfile)     \
    X(JxlDecoderGetICCProfileSize)        \
    X(JxlDecoderImageOutBufferSize)       \
    X(JxlDecoderProcessInput)             \
    X(JxlDecoderSetImageOutBuffer)        \
    X(JxlDecoderSetInput)                 \
    X(JxlDecoderSetMultithreadedImageOutCallback) \
    X(JxlDecoderSetParallelRunner)        \
    X(JxlDecoderSetPreferredColorProfile) \
    X(JxlDecoderSetUnpremultiplyAlpha)    \
    X(JxlDecoderSubscribeEvents)
#define ORDELUX_LIBJXL_THREADS_FUNCTIONS(X) \
    X(JxlResizableParallelRunner)           \
    X(JxlResizableParallelRunnerCreate)     \
    X(JxlResizableParallelRunnerDestroy)    \
    X(JxlResizableParallelRunnerSetThreads) \
    X(JxlResizableParallelRunnerSuggestThreads)

struct JxlFunctions {
    ORDELUX_LIBJXL_FUNCTIONS(ORDELUX_CODEC_MEMBER)
    ORDELUX_LIBJXL_THREADS_FUNCTIONS(ORDELUX_CODEC_MEMBER)
};

const CodecTable<JxlFunctions>& libjxlTable() {
    static const CodecTable<JxlFunctions> table = [] {
        CodecTable<JxlFunctions> loaded;
        ORDELUX_CODEC_OPEN(loaded, ORDELUX_LIBJXL_SONAME, ORDELUX_LIBJXL_FUNCTIONS)
        ORDELUX_CODEC_OPEN(loaded, ORDELUX_LIBJXL_THREADS_SONAME, ORDELUX_LIBJXL_THREADS_FUNCTIONS)
        return loaded;
    }();
    return table;
}
// libjxl's functions, once an entry point has found them all there.
const JxlFunctions& libjxl() { return libjxlTable().functions; }

// libjxl's memory through malloc, so that a refused allocation is known for what it is.
struct Allocations {
    std::atomic<bool> failed{false};
};
void* allocate(void* opaque, std::size_t size) {
    void* memory = std::malloc(size);
    if (!memory) static_cast<Allocations*>(opaque)->failed = true;
    return memory;
}
void release(void*, void* memory) { std::free(memory); }

bool sameAsSrgb(const JxlColorEncoding& e) {
    return (e.color_space == JXL_COLOR_SPACE_RGB || e.color_space == JXL_COLOR_SPACE_GRAY) &&
           e.white_point == JXL_WHITE_POINT_D65 &&
           (e.color_space == JXL_COLOR_SPACE_GRAY || e.primaries == JXL_PRIMARIES_SRGB) &&
           e.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

JxlColorEncoding srgbEncoding(bool grey) {
    JxlColorEncoding e{};
    e.color_space = grey ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
    e.white_point = JXL_WHITE_POINT_D65;
    e.primaries = JXL_PRIMARIES_SRGB;
    e.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
    e.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
    return e;
}

class JxlSession {
  public:
    explicit JxlSession(std::int64_t memoryCeiling) : memoryCeiling_(memoryCeiling) {
        memory_.opaque = &allocations_;
        memory_.alloc = &allocate;
        memory_.free = &release;
        decoder_ = libjxl().JxlDecoderCreate(&memory_);
        runner_ = libjxl().JxlResizableParallelRunnerCreate(&memory_);
    }
    ~JxlSession() {
        if (decoder_) libjxl().JxlDecoderDestroy(decoder_);
        if (runner_) libjxl().JxlResizableParallelRunnerDestroy(runner_);
    }
    JxlSession(const JxlSession&) = delete;
    JxlSession& operator=(const JxlSession&) = delete;

    Decoded run(const QByteArray& data) {
        if (!decoder_ || !runner_) return Decoded::failure(reason::outOfMemory(QSize()));
        if (libjxl().JxlDecoderSetParallelRunner(decoder_, libjxl().JxlResizableParallelRunner,
                                                 runner_) != JXL_DEC_SUCCESS ||
            libjxl().JxlDecoderSubscribeEvents(
                decoder_, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) !=
                JXL_DEC_SUCCESS ||
            libjxl().JxlDecoderSetUnpremultiplyAlpha(decoder_, JXL_TRUE) != JXL_DEC_SUCCESS ||
            libjxl().JxlDecoderSetInput(decoder_,
                                        reinterpret_cast<const std::uint8_t*>(data.constData()),
                                        std::size_t(data.size())) != JXL_DEC_SUCCESS)
            return Decoded::failure(reason::kCorrupt);
        // The input is left open: a file that ends before its first frame does then asks for
        // more, which tells a file cut short from a damaged one.
        for (;;) {
            switch (libjxl().JxlDecoderProcessInput(decoder_)) {
                case JXL_DEC_BASIC_INFO:
                    if (const std::optional<Failure> refused = readBasicInfo())
                        return Decoded::failure(*refused);
                    break;
                case JXL_DEC_COLOR_ENCODING:
                    if (!readColour()) return Decoded::failure(reason::kCorrupt);
                    break;
                case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
                    if (const std::optional<Failure> refused = takeSamples())
                        return Decoded::failure(*refused);
                    break;
                case JXL_DEC_FULL_IMAGE:  // the first frame is the picture
                case JXL_DEC_SUCCESS:
                    return finish();
                case JXL_DEC_NEED_MORE_INPUT:  // all the input was given: the file was cut short
                    return Decoded::failure(reason::kIncomplete);
                case JXL_DEC_ERROR:
                default:
                    return Decoded::failure(allocations_.failed ? reason::outOfMemory(size_)
                                                                : reason::kCorrupt);
            }
        }
    }

  private:
    std::optional<Failure> readBasicInfo() {
        if (libjxl().JxlDecoderGetBasicInfo(decoder_, &info_) != JXL_DEC_SUCCESS)
            return reason::kCorrupt;
        // The orientation is applied by libjxl: the turns by a quarter swap the sides.
        const bool turned = info_.orientation >= JXL_ORIENT_TRANSPOSE;
        const std::int64_t width = turned ? info_.ysize : info_.xsize;
        const std::int64_t height = turned ? info_.xsize : info_.ysize;
        if (!pictureSizeAllowed(width, height)) return tooLargeReason(width, height);
        size_ = QSize(int(width), int(height));
        // As many threads as the picture's size is worth, no more than the loader's share.
        libjxl().JxlResizableParallelRunnerSetThreads(
            runner_, std::min<std::size_t>(std::size_t(bandThreads()),
                                           libjxl().JxlResizableParallelRunnerSuggestThreads(
                                               info_.xsize, info_.ysize)));
        grey_ = info_.num_color_channels == 1;
        alpha_ = info_.alpha_bits > 0;
        deep_ = info_.bits_per_sample > 8 || info_.exponent_bits_per_sample > 0;
        return std::nullopt;
    }

    // The colours of the samples libjxl will give. A picture stored in libjxl's own absolute
    // colours is asked for in sRGB at once; otherwise the samples are in the file's encoding.
    bool readColour() {
        JxlColorEncoding original{};
        const bool hdr = libjxl().JxlDecoderGetColorAsEncodedProfile(
                             decoder_, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &original) ==
                             JXL_DEC_SUCCESS &&
                         (original.transfer_function == JXL_TRANSFER_FUNCTION_PQ ||
                          original.transfer_function == JXL_TRANSFER_FUNCTION_HLG);
        if (hdr) return readHdrColour(original);
        if (!info_.uses_original_profile) {
            const JxlColorEncoding srgb = srgbEncoding(grey_);
            libjxl().JxlDecoderSetPreferredColorProfile(decoder_, &srgb);
        }
        JxlColorEncoding encoding{};
        if (libjxl().JxlDecoderGetColorAsEncodedProfile(
                decoder_, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) == JXL_DEC_SUCCESS &&
            sameAsSrgb(encoding))
            return true;
        std::size_t iccSize = 0;
        if (libjxl().JxlDecoderGetICCProfileSize(decoder_, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                                 &iccSize) != JXL_DEC_SUCCESS ||
            iccSize == 0) {
            colour_.unreadable = true;
            return true;
        }
        try {
            colour_.icc.resize(qsizetype(iccSize));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (libjxl().JxlDecoderGetColorAsICCProfile(
                decoder_, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                reinterpret_cast<std::uint8_t*>(colour_.icc.data()), iccSize) != JXL_DEC_SUCCESS) {
            colour_.icc.clear();
            colour_.unreadable = true;
        }
        return true;
    }

    // An HDR picture is asked for in its own encoding (libjxl would otherwise clip it into
    // sRGB by its intensity target) and tone-mapped as the other formats' are.
    bool readHdrColour(const JxlColorEncoding& original) {
        // A lossy PQ picture is asked for as linear light in sRGB's primaries, which libjxl
        // gives at a fraction of the cost of its PQ samples, and tone-mapped as it comes.
        if (!info_.uses_original_profile && original.color_space == JXL_COLOR_SPACE_RGB &&
            original.transfer_function == JXL_TRANSFER_FUNCTION_PQ) {
            JxlColorEncoding linear = srgbEncoding(false);
            linear.transfer_function = JXL_TRANSFER_FUNCTION_LINEAR;
            if (libjxl().JxlDecoderSetPreferredColorProfile(decoder_, &linear) == JXL_DEC_SUCCESS) {
                const double peak = info_.intensity_target > 255 && info_.intensity_target < 10000
                                        ? info_.intensity_target
                                        : 0;
                // libjxl's linear 1.0 is the picture's intensity target.
                linearLight_.emplace(info_.intensity_target, peak);
                return true;
            }
        }
        if (!info_.uses_original_profile &&
            libjxl().JxlDecoderSetPreferredColorProfile(decoder_, &original) != JXL_DEC_SUCCESS)
            return false;
        deep_ = true;  // the tone mapping takes the samples at full precision
        colour_.cicpTransfer = original.transfer_function == JXL_TRANSFER_FUNCTION_PQ ? 16 : 18;
        colour_.cicpPrimaries = cicpPrimariesOf(original);
        // The intensity target is the picture's peak only when an encoder said it: libjxl's own
        // defaults (255 nits, what cjxl writes beside PQ samples, and PQ's ceiling of 10000)
        // tell nothing of it, and the first would clip every highlight.
        if (info_.intensity_target > 255 && info_.intensity_target < 10000)
            colour_.peakNits = info_.intensity_target;
        return true;
    }
    static int cicpPrimariesOf(const JxlColorEncoding& e) {
        if (e.color_space == JXL_COLOR_SPACE_GRAY) return 1;  // no primaries: grey is grey
        const bool d65 = e.white_point == JXL_WHITE_POINT_D65;
        if (e.primaries == JXL_PRIMARIES_SRGB && d65) return 1;
        if (e.primaries == JXL_PRIMARIES_2100 && d65) return 9;
        if (e.primaries == JXL_PRIMARIES_P3) return d65 ? 12 : e.white_point == JXL_WHITE_POINT_DCI ? 11 : 0;
        return 0;  // custom: not known here
    }

    // Eight-bit samples go straight into the picture, to be converted where they lie; deeper
    // ones into 16-bit words of their own.
    std::optional<Failure> takeSamples() {
        // The samples, and the picture deeper ones are converted into, within the load's ceiling.
        const std::int64_t pixels = std::int64_t(size_.width()) * size_.height();
        if (memoryCeiling_ > 0 && pixels * (deep_ && !linearLight_ ? 8 + 4 : 4) > memoryCeiling_)
            return reason::outOfMemory(size_);
        if (linearLight_) return takeLinearLight();
        format_ = {4, deep_ ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
        samples_.emplace(size_, deep_ ? QImage::Format_RGBA64
                                      : (alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32));
        if (!samples_->ok()) return reason::outOfMemory(size_);
        QImage& image = samples_->image();
        std::size_t needed = 0;
        if (libjxl().JxlDecoderImageOutBufferSize(decoder_, &format_, &needed) != JXL_DEC_SUCCESS ||
            needed != std::size_t(image.sizeInBytes()) ||
            qsizetype(image.bytesPerLine()) != qsizetype(image.width()) * (deep_ ? 8 : 4))
            return reason::kCorrupt;
        if (libjxl().JxlDecoderSetImageOutBuffer(decoder_, &format_, image.bits(), needed) !=
            JXL_DEC_SUCCESS)
            return reason::kCorrupt;
        return std::nullopt;
    }

    // Linear light comes row by row on libjxl's threads, and is tone-mapped into the picture as
    // it comes: no copy of the whole picture in floats is ever made.
    std::optional<Failure> takeLinearLight() {
        format_ = {alpha_ ? 4u : 3u, JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
        samples_.emplace(size_, alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (!samples_->ok()) return reason::outOfMemory(size_);
        outBits_ = samples_->image().bits();
        outBytesPerLine_ = samples_->image().bytesPerLine();
        if (libjxl().JxlDecoderSetMultithreadedImageOutCallback(
                decoder_, &format_, &JxlSession::startLinear, &JxlSession::linearRow,
                &JxlSession::endLinear, this) != JXL_DEC_SUCCESS)
            return reason::kCorrupt;
        return std::nullopt;
    }
    static void* startLinear(void* session, std::size_t, std::size_t) { return session; }
    static void endLinear(void*) {}
    static void linearRow(void* session, std::size_t, std::size_t x, std::size_t y,
                          std::size_t count, const void* pixels) {
        auto* s = static_cast<JxlSession*>(session);
        if (y >= std::size_t(s->size_.height()) || x > std::size_t(s->size_.width()) ||
            count > std::size_t(s->size_.width()) - x) {
            s->linearOutOfPlace_ = true;
            return;
        }
        s->linearLight_->mapRow(static_cast<const float*>(pixels), int(s->format_.num_channels),
                                int(count),
                                reinterpret_cast<QRgb*>(s->outBits_ + qsizetype(y) * s->outBytesPerLine_) +
                                    x);
    }

    Decoded finish() {
        if (!samples_) return Decoded::failure(reason::kCorrupt);
        if (linearLight_) {
            if (linearOutOfPlace_) return Decoded::failure(reason::kCorrupt);
            return Decoded::success({std::move(samples_->image()), ColourVerdict::ToneMapped});
        }
        QImage& samples = samples_->image();
        const SampleLayout layout =
            deep_ ? (grey_ ? SampleLayout::Rgba16Grey : SampleLayout::Rgba16)
                  // Grey widened to R = G = B reads the same in either byte order.
                  : (grey_ ? SampleLayout::Rgb32Grey : SampleLayout::Rgba8);
        if (!deep_) {
            const ColourVerdict verdict = convertToSrgb(
                {samples.constBits(), samples.bytesPerLine(), layout}, colour_, samples);
            return Decoded::success({std::move(samples), verdict});
        }
        PictureMemory out(size_, alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (!out.ok()) return Decoded::failure(reason::outOfMemory(size_));
        const ColourVerdict verdict = convertToSrgb(
            {samples.constBits(), samples.bytesPerLine(), layout}, colour_, out.image());
        return Decoded::success({std::move(out.image()), verdict});
    }

    const std::int64_t memoryCeiling_;
    Allocations allocations_;
    JxlMemoryManager memory_{};
    JxlDecoder* decoder_ = nullptr;
    void* runner_ = nullptr;
    JxlBasicInfo info_{};
    JxlPixelFormat format_{};
    QSize size_;
    bool grey_ = false;
    bool alpha_ = false;
    bool deep_ = false;
    ColourDescription colour_;
    std::optional<PictureMemory> samples_;
    std::optional<LinearLightToSrgb> linearLight_;
    uchar* outBits_ = nullptr;
    qsizetype outBytesPerLine_ = 0;
    std::atomic<bool> linearOutOfPlace_{false};
};

}  // namespace

// The signatures as libjxl's format defines them, told without the library, so that telling a
// file's format never opens it: a codestream's two bytes, or the container's signature box.
bool isJxlFile(const QByteArray& d) {
    static constexpr char kCodestream[] = "\xFF\x0A";
    static constexpr char kContainer[] = "\0\0\0\x0CJXL \x0D\x0A\x87\x0A";
    return d.startsWith(QByteArray::fromRawData(kCodestream, sizeof kCodestream - 1)) ||
           d.startsWith(QByteArray::fromRawData(kContainer, sizeof kContainer - 1));
}

QSize readJxlSize(const QByteArray& start) {
    if (!libjxlTable().ok()) return {};  // the load says why
    const std::unique_ptr<JxlDecoder, void (*)(JxlDecoder*)> decoder(
        libjxl().JxlDecoderCreate(nullptr), libjxl().JxlDecoderDestroy);
    if (!decoder ||
        libjxl().JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO) != JXL_DEC_SUCCESS ||
        libjxl().JxlDecoderSetInput(decoder.get(),
                                    reinterpret_cast<const std::uint8_t*>(start.constData()),
                                    std::size_t(start.size())) != JXL_DEC_SUCCESS)
        return {};
    libjxl().JxlDecoderCloseInput(decoder.get());
    JxlBasicInfo info{};
    if (libjxl().JxlDecoderProcessInput(decoder.get()) != JXL_DEC_BASIC_INFO ||
        libjxl().JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
        return {};
    const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
    const QSize stored(int(std::min<std::uint32_t>(info.xsize, INT32_MAX)),
                       int(std::min<std::uint32_t>(info.ysize, INT32_MAX)));
    return turned ? stored.transposed() : stored;
}

Result<SrgbPicture> decodeJxl(const QByteArray& data, std::int64_t memoryCeiling) {
    if (!libjxlTable().ok()) return Decoded::failure(codecLibraryMissing(libjxlTable().failure));
    JxlSession session(memoryCeiling);
    return session.run(data);
}

}  // namespace ordelux
