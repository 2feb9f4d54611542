// JPEG XL over libjxl: the first frame, as the file means it to be shown; a file made from a
// JPEG gives that JPEG, rebuilt by libjxl and decoded as the JPEG itself is.
#include "imageio/decoders/jxl_decoder.h"

#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "core/row_bands.h"
#include "core/saturating.h"
#include "imageio/byte_order.h"
#include "imageio/codec_library.h"
#include "imageio/decoders/jpeg_decoder.h"
#include "imageio/hdr_tone_map.h"
#include "imageio/picture_limits.h"
#include "imageio/picture_memory.h"
#include "imageio/picture_orientation.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

using Decoded = Result<SrgbPicture>;

// Every function this decoder takes from libjxl and from libjxl_threads, named once: the
// table's members and their binding. The parallel runner is handed to libjxl as a callback.
#define ORDELUX_LIBJXL_FUNCTIONS(X)               \
    X(JxlDecoderCloseInput)                       \
    X(JxlDecoderCreate)                           \
    X(JxlDecoderDestroy)                          \
    X(JxlDecoderGetBasicInfo)                     \
    X(JxlDecoderGetColorAsEncodedProfile)         \
    X(JxlDecoderGetColorAsICCProfile)             \
    X(JxlDecoderGetICCProfileSize)                \
    X(JxlDecoderImageOutBufferSize)               \
    X(JxlDecoderProcessInput)                     \
    X(JxlDecoderReleaseJPEGBuffer)                \
    X(JxlDecoderSetImageOutBuffer)                \
    X(JxlDecoderSetInput)                         \
    X(JxlDecoderSetJPEGBuffer)                    \
    X(JxlDecoderSetKeepOrientation)               \
    X(JxlDecoderSetMultithreadedImageOutCallback) \
    X(JxlDecoderSetParallelRunner)                \
    X(JxlDecoderSetPreferredColorProfile)         \
    X(JxlDecoderSetUnpremultiplyAlpha)            \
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
    static void open(CodecTable<JxlFunctions>& table) {
        ORDELUX_CODEC_OPEN(table, ORDELUX_LIBJXL_SONAME, ORDELUX_LIBJXL_FUNCTIONS)
        ORDELUX_CODEC_OPEN(table, ORDELUX_LIBJXL_THREADS_SONAME, ORDELUX_LIBJXL_THREADS_FUNCTIONS)
    }
};

const CodecTable<JxlFunctions>& libjxlTable() { return codecTable<JxlFunctions>(); }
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

// Whether a file is a container holding a 'jbrd' box: what libjxl needs to give back the JPEG
// the file was made from (cjxl --lossless_jpeg=1). Its top-level boxes, walked as ISO BMFF
// lays them out: a 32-bit size (1: a 64-bit one follows; 0: to the end) and the type.
bool hasJpegReconstructionBox(const QByteArray& d) {
    if (!d.startsWith(QByteArray::fromRawData("\0\0\0\x0CJXL ", 8))) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(d.constData());
    const std::int64_t end = d.size();
    std::int64_t at = 0;
    while (end - at >= 8) {
        std::int64_t size = be32(bytes + at);
        std::int64_t header = 8;
        if (size == 1) {
            if (end - at < 16) return false;
            const std::uint64_t large =
                std::uint64_t(be32(bytes + at + 8)) << 32 | be32(bytes + at + 12);
            size = large > std::uint64_t(end) ? end + 1 : std::int64_t(large);
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (std::memcmp(bytes + at + 4, "jbrd", 4) == 0) return true;
        if (size < header) return false;
        at = saturatingAdd(at, size);
    }
    return false;
}

// The JPEG a file was made from, as libjxl rebuilt it, and what the codestream says of it.
struct RebuiltJpeg {
    QByteArray bytes;
    QSize storedSize;     // before the turn
    int orientation = 1;  // the codestream's: JPEG XL makes it the one that counts over EXIF's
};
// What a session gives: the picture, or the JPEG the file was made from, or (none) that the
// JPEG is not to be had from a file that seemed to hold it, and its pixels are wanted instead.
using JxlOutcome = std::variant<Result<SrgbPicture>, RebuiltJpeg, std::monostate>;

// A JPEG's scans hold at most this much a block of 64 coefficients: a 16-bit code and 11 bits
// of value each, every byte doubled by stuffing, and a progressive file's refinement bits.
constexpr std::int64_t kMostJpegBytesPerBlock = 640;
// Beside its scans, a JPEG's markers (its EXIF, XMP and other segments, compressed in the
// JPEG XL file) may take this multiple of the file and this much more, no more.
constexpr std::int64_t kMostJpegMarkerMultiple = 16;
constexpr std::int64_t kMostJpegMarkerBytes = std::int64_t(1) << 20;

class JxlSession {
  public:
    enum class Purpose {
        Picture,
        RebuildJpeg,  // the JPEG the file was made from, when it holds one
        // The picture's 8-bit samples as libjxl gives them, unconverted, for a check against
        // another decode of them; convertHeld() then finishes them.
        SamplesToCheck
    };
    JxlSession(std::int64_t memoryCeiling, Purpose purpose)
        : memoryCeiling_(memoryCeiling),
          rebuild_(purpose == Purpose::RebuildJpeg),
          holdSamples_(purpose == Purpose::SamplesToCheck) {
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

    JxlOutcome run(const QByteArray& data) {
        if (!decoder_ || !runner_) return Decoded::failure(reason::outOfMemory(QSize()));
        inputBytes_ = data.size();
        const int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE |
                           (rebuild_ ? JXL_DEC_JPEG_RECONSTRUCTION : 0);
        if (libjxl().JxlDecoderSetParallelRunner(decoder_, libjxl().JxlResizableParallelRunner,
                                                 runner_) != JXL_DEC_SUCCESS ||
            libjxl().JxlDecoderSubscribeEvents(decoder_, events) != JXL_DEC_SUCCESS ||
            libjxl().JxlDecoderSetUnpremultiplyAlpha(decoder_, JXL_TRUE) != JXL_DEC_SUCCESS ||
            // Told as the codestream has it, as libjxl otherwise tells it as applied (1).
            (rebuild_ &&
             libjxl().JxlDecoderSetKeepOrientation(decoder_, JXL_TRUE) != JXL_DEC_SUCCESS) ||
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
                    // The pixels, unturned here, come from a session of their own.
                    if (rebuild_) return std::monostate{};
                    if (const std::optional<Failure> refused = takeSamples())
                        return Decoded::failure(*refused);
                    break;
                case JXL_DEC_JPEG_RECONSTRUCTION:
                    if (const std::optional<Failure> refused = startJpeg())
                        return Decoded::failure(*refused);
                    break;
                case JXL_DEC_JPEG_NEED_MORE_OUTPUT:
                    if (const std::optional<Failure> refused = growJpeg())
                        return Decoded::failure(*refused);
                    break;
                case JXL_DEC_FULL_IMAGE:  // the first frame is the picture
                case JXL_DEC_SUCCESS:
                    if (jpegSet_) return finishJpeg();
                    if (rebuild_) return std::monostate{};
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
        // libjxl tells the size as shown, the orientation applied (1), unless it is asked to
        // keep the orientation, as for a rebuilt JPEG: then the turns by a quarter swap the sides.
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
        if (e.primaries == JXL_PRIMARIES_P3)
            return d65 ? 12 : e.white_point == JXL_WHITE_POINT_DCI ? 11 : 0;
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
        s->linearLight_->mapRow(
            static_cast<const float*>(pixels), int(s->format_.num_channels), int(count),
            reinterpret_cast<QRgb*>(s->outBits_ + qsizetype(y) * s->outBytesPerLine_) + x);
    }

    // The JPEG is written instead of the pixels, into memory that grows as libjxl asks, up to
    // what such a JPEG of the declared size can hold, and within what the load may take beside
    // the JPEG's own decoding (its picture, and the turned copy).
    std::optional<Failure> startJpeg() {
        // Transparency or frames beyond the JPEG's (which no JPEG made) take the pixels.
        if (size_.isEmpty() || alpha_ || info_.have_animation) return std::nullopt;
        const std::int64_t pixels = std::int64_t(size_.width()) * size_.height();
        const std::int64_t blocks =
            (std::int64_t(info_.xsize) + 15) / 16 * 2 * ((std::int64_t(info_.ysize) + 15) / 16 * 2);
        jpegMost_ = saturatingAdd(
            saturatingMul(saturatingMul(blocks, kMostJpegBytesPerBlock), grey_ ? 1 : 3),
            saturatingAdd(saturatingMul(inputBytes_, kMostJpegMarkerMultiple),
                          kMostJpegMarkerBytes));
        if (memoryCeiling_ > 0) jpegMost_ = std::min(jpegMost_, memoryCeiling_ - pixels * 8);
        // A JPEG is typically a quarter larger than the JPEG XL made of it.
        const std::int64_t first =
            std::min(jpegMost_, saturatingAdd(inputBytes_ + inputBytes_ / 2, 64 << 10));
        if (first <= 0) return reason::outOfMemory(size_);
        if (!jpegRoom(first)) return reason::outOfMemory(size_);
        if (libjxl().JxlDecoderSetJPEGBuffer(decoder_,
                                             reinterpret_cast<std::uint8_t*>(jpeg_.data()),
                                             std::size_t(jpeg_.size())) != JXL_DEC_SUCCESS)
            return reason::kCorrupt;
        jpegSet_ = true;
        return std::nullopt;
    }
    std::optional<Failure> growJpeg() {
        if (!jpegSet_) return reason::kCorrupt;
        const qsizetype written =
            jpeg_.size() - qsizetype(libjxl().JxlDecoderReleaseJPEGBuffer(decoder_));
        if (jpeg_.size() >= jpegMost_) return reason::outOfMemory(size_);
        if (!jpegRoom(std::min(jpegMost_, saturatingMul(jpeg_.size(), 2))))
            return reason::outOfMemory(size_);
        if (libjxl().JxlDecoderSetJPEGBuffer(
                decoder_, reinterpret_cast<std::uint8_t*>(jpeg_.data()) + written,
                std::size_t(jpeg_.size() - written)) != JXL_DEC_SUCCESS)
            return reason::kCorrupt;
        return std::nullopt;
    }
    bool jpegRoom(std::int64_t bytes) {
        try {
            jpeg_.resize(qsizetype(bytes));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    JxlOutcome finishJpeg() {
        const qsizetype unwritten = qsizetype(libjxl().JxlDecoderReleaseJPEGBuffer(decoder_));
        jpeg_.truncate(jpeg_.size() - unwritten);
        const bool turned = info_.orientation >= JXL_ORIENT_TRANSPOSE;
        return RebuiltJpeg{std::move(jpeg_), turned ? size_.transposed() : size_,
                           int(info_.orientation)};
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
        if (!deep_ && holdSamples_) {
            heldLayout_ = layout;
            held_ = true;
            return Decoded::success({std::move(samples)});
        }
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

  public:
    // Whether finish() held the samples back (R, G, B, A bytes a pixel): only 8-bit ones are.
    bool samplesHeld() const { return held_; }
    ColourVerdict convertHeld(QImage& samples) const {
        return convertToSrgb({samples.constBits(), samples.bytesPerLine(), heldLayout_}, colour_,
                             samples);
    }

  private:
    const std::int64_t memoryCeiling_;
    const bool rebuild_;
    const bool holdSamples_;
    bool held_ = false;
    SampleLayout heldLayout_ = SampleLayout::Rgba8;
    std::int64_t inputBytes_ = 0;
    QByteArray jpeg_;  // the JPEG being rebuilt, when one is
    std::int64_t jpegMost_ = 0;
    bool jpegSet_ = false;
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

namespace {

// Whether a failure is one of damage, that the codestream's own decode may judge otherwise.
bool damaged(const Failure& failure) {
    const std::optional<LoadError> code = failure.as<LoadError>();
    return code == LoadError::Corrupt || code == LoadError::Incomplete;
}

// libjpeg and libjxl decode the same coefficients apart by what their IDCTs, dequantisation
// and chroma upsampling make of them: 40 to 53 dB on the photos measured (JPEG quality 10 to
// 90, 4:2:0 and 4:4:4; single samples up to 66 levels apart at quality 10), 36.5 dB on a drawn
// pattern of the sharpest 4:4:4 detail. The reconstruction data has no check of its own, and a
// flipped bit in it (a component's quantisation table, a scan's bit position) can make a sound
// JPEG of other pixels: 15.6 and 30.7 dB from the codestream's for such damage measured. A
// rebuilt JPEG further than this from the codestream's pixels is not their picture.
constexpr double kDecodersApartDb = 34;

// Whether a JPEG's samples (RGB32 words, of colour or grey) and libjxl's (R, G, B, A bytes) are
// the same picture, by their PSNR over R, G and B: compared before either is converted, as a
// conversion to sRGB would part them further where it is steep (in the darks of a wide gamut).
bool sameSamples(const QImage& jpeg, SampleLayout layout, const QImage& jxl) {
    if (jpeg.size() != jxl.size() || jpeg.isNull() ||
        (layout != SampleLayout::Rgb32 && layout != SampleLayout::Rgb32Grey))
        return false;
    const int bands = bandsFor(jpeg.height());
    std::vector<std::int64_t> squares(std::size_t(bands), 0);
    inRowBands(jpeg.height(), bands, [&](int band, int from, int to) {
        std::int64_t sum = 0;
        for (int y = from; y < to; ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(jpeg.constScanLine(y));
            const uchar* q = jxl.constScanLine(y);
            for (int x = 0; x < jpeg.width(); ++x, q += 4) {
                const int r = qRed(p[x]) - q[0], g = qGreen(p[x]) - q[1], b = qBlue(p[x]) - q[2];
                sum += r * r + g * g + b * b;
            }
        }
        squares[std::size_t(band)] = sum;
    });
    double total = 0;
    for (const std::int64_t sum : squares) total += double(sum);
    const double samples = 3.0 * jpeg.width() * jpeg.height();
    return total <= samples * 255.0 * 255.0 / std::pow(10.0, kDecodersApartDb / 10);
}

// The JPEG a file was made from, rebuilt by libjxl and decoded as that JPEG is (its memory
// held to the ceiling alike), turned upright, its samples in the file's colours; nothing when
// damage stopped the rebuild or made no JPEG of the picture's size.
std::optional<Result<JpegPicture>> rebuildJpeg(const QByteArray& data, std::int64_t memoryCeiling) {
    using Rebuilt = Result<JpegPicture>;
    RebuiltJpeg rebuilt;
    {
        JxlSession session(memoryCeiling, JxlSession::Purpose::RebuildJpeg);
        JxlOutcome outcome = session.run(data);
        if (std::holds_alternative<std::monostate>(outcome)) return std::nullopt;
        if (const Decoded* refused = std::get_if<Decoded>(&outcome)) {
            if (damaged(refused->error)) return std::nullopt;
            return Rebuilt::failure(refused->error);
        }
        rebuilt = std::move(std::get<RebuiltJpeg>(outcome));
    }  // libjxl's memory is let go before the JPEG's picture is taken
    JpegDecodeOptions options;
    options.fileColours = true;
    if (memoryCeiling > 0)
        options.memoryCeiling = std::max<std::int64_t>(1, memoryCeiling - rebuilt.bytes.size());
    Rebuilt jpeg = decodeJpeg(rebuilt.bytes, options);
    if (!jpeg.ok()) {
        if (jpeg.error.as<LoadError>() == LoadError::OutOfMemory) return jpeg;
        return std::nullopt;
    }
    if (jpeg.value.image.size() != rebuilt.storedSize) return std::nullopt;
    rebuilt.bytes = QByteArray();
    Result<QImage> upright = applyOrientation(std::move(jpeg.value.image), rebuilt.orientation);
    if (!upright.ok()) return Rebuilt::failure(upright.error);
    jpeg.value.image = std::move(upright.value);
    jpeg.value.orientation = 1;
    return jpeg;
}

// A file made from a JPEG: that JPEG's picture, checked against the codestream's own pixels
// (decoded meanwhile on a thread of their own). Those are the picture the file holds whatever
// its reconstruction data says, as any JPEG XL decoder shows them (a few levels from
// libjpeg's): when the rebuilt JPEG is not that picture, or damage stopped its rebuild, they
// are the picture, and no warning is told, as the picture is right. A rebuild refused for
// want of memory refuses the load, as the JPEG's own decode would.
Decoded decodeMadeFromJpeg(const QByteArray& data, std::int64_t memoryCeiling) {
    // Both decodes are held at once, each to the ceiling less the other's pictures (4 bytes a
    // pixel each): the codestream's samples beside the JPEG's picture and its turned copy.
    const QSize size = readJxlSize(data);
    const std::int64_t samples =
        size.isValid() ? std::int64_t(size.width()) * size.height() * 4 : 0;
    const auto beside = [memoryCeiling](std::int64_t taken) {
        return memoryCeiling > 0 ? std::max<std::int64_t>(1, memoryCeiling - taken) : 0;
    };
    JxlSession codestream(beside(2 * samples), JxlSession::Purpose::SamplesToCheck);
    JxlOutcome own = Decoded::failure(reason::kCorrupt);
    std::optional<Result<JpegPicture>> jpeg;
    {
        // The thread works within this load's share of the processors, as this one does.
        const int share = bandThreads();
        std::optional<std::jthread> decoding;
        try {
            decoding.emplace([&, share] {
                const BandShare held(share);
                own = codestream.run(data);
            });
        } catch (const std::system_error&) {  // no thread to be had: one after the other
            own = codestream.run(data);
        }
        jpeg = rebuildJpeg(data, beside(samples));
    }  // the codestream's decode is done
    Decoded& pixels = std::get<Decoded>(own);
    if (!pixels.ok()) return std::move(pixels);
    if (jpeg && !jpeg->ok()) return Decoded::failure(jpeg->error);
    if (!codestream.samplesHeld()) return std::move(pixels);  // deeper samples than a JPEG's
    if (jpeg && sameSamples(jpeg->value.image, jpeg->value.layout, pixels.value.image)) {
        pixels.value.image = QImage();
        QImage& picture = jpeg->value.image;
        const ColourVerdict colour =
            convertToSrgb({picture.constBits(), picture.bytesPerLine(), jpeg->value.layout},
                          jpeg->value.fileColours, picture);
        return Decoded::success({std::move(picture), colour});
    }
    pixels.value.colour = codestream.convertHeld(pixels.value.image);
    return std::move(pixels);
}

}  // namespace

Result<SrgbPicture> decodeJxl(const QByteArray& data, std::int64_t memoryCeiling) {
    if (!libjxlTable().ok()) return Decoded::failure(codecLibraryMissing(libjxlTable().failure));
    if (hasJpegReconstructionBox(data)) return decodeMadeFromJpeg(data, memoryCeiling);
    JxlSession session(memoryCeiling, JxlSession::Purpose::Picture);
    return std::get<Decoded>(session.run(data));
}

}  // namespace ordelux
