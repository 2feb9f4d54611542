// TIFF over libtiff: the first page, as the file means it to be shown.
#include "imageio/decoders/tiff_decoder.h"

#include <tiffio.h>

#include <QtEndian>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "core/saturating.h"
#include "imageio/byte_order.h"
#include "imageio/codec_library.h"
#include "imageio/lcms2_library.h"
#include "imageio/picture_limits.h"
#include "imageio/picture_memory.h"
#include "imageio/picture_orientation.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

using Decoded = Result<SrgbPicture>;

// Every libtiff function this decoder calls, named once: the table's members and their binding.
// TIFFGetField and TIFFGetFieldDefaulted take their values through the variadic pointer as well.
#define ORDELUX_LIBTIFF_FUNCTIONS(X)        \
    X(TIFFClientOpenExt)                    \
    X(TIFFClose)                            \
    X(TIFFGetField)                         \
    X(TIFFGetFieldDefaulted)                \
    X(TIFFGetStrileByteCountWithErr)        \
    X(TIFFGetStrileOffsetWithErr)           \
    X(TIFFIsTiled)                          \
    X(TIFFNumberOfStrips)                   \
    X(TIFFOpenOptionsAlloc)                 \
    X(TIFFOpenOptionsFree)                  \
    X(TIFFOpenOptionsSetErrorHandlerExtR)   \
    X(TIFFOpenOptionsSetMaxSingleMemAlloc)  \
    X(TIFFOpenOptionsSetWarningHandlerExtR) \
    X(TIFFRGBAImageOK)                      \
    X(TIFFReadEncodedStrip)                 \
    X(TIFFReadEncodedTile)                  \
    X(TIFFReadRGBAImageOriented)            \
    X(TIFFReadScanline)                     \
    X(TIFFReadTile)                         \
    X(TIFFScanlineSize)                     \
    X(TIFFScanlineSize64)                   \
    X(TIFFSetErrorHandler)                  \
    X(TIFFSetWarningHandler)                \
    X(TIFFStripSize)                        \
    X(TIFFStripSize64)                      \
    X(TIFFTileRowSize)                      \
    X(TIFFTileSize)                         \
    X(TIFFTileSize64)

struct TiffFunctions {
    ORDELUX_LIBTIFF_FUNCTIONS(ORDELUX_CODEC_MEMBER)
    static void open(CodecTable<TiffFunctions>& table) {
        ORDELUX_CODEC_OPEN(table, ORDELUX_LIBTIFF_SONAME, ORDELUX_LIBTIFF_FUNCTIONS)
    }
};

const CodecTable<TiffFunctions>& libtiffTable() { return codecTable<TiffFunctions>(); }
// libtiff's functions, once an entry point has found them all there.
const TiffFunctions& libtiff() { return libtiffTable().functions; }

// libtiff's largest single allocation (a strip or tile buffer): more than any picture within
// the size limits needs for one strip of its rows, far less than a forged byte count asks.
constexpr tmsize_t kMaxTiffAllocation = tmsize_t(1) << 30;

// The buffers a page's decoding takes beside its picture, as its tags declare them, before any
// is taken: a strip or tile decoded whole (into ours for tiles, into libtiff's own for its RGBA
// reader, one a plane when the planes lie apart), the rows of a band of tiles, a row of samples,
// and a row's conversion (Lab, floating point). The largest single one tells a forged tile (a
// few bytes declaring 16 x 2^28 pixels) from a real one. 0 when libtiff cannot size them.
struct TiffBuffers {
    std::int64_t total = 0;
    std::int64_t largest = 0;
};
TiffBuffers tiffBuffersOf(TIFF* tiff, QSize size) {
    const bool tiled = libtiff().TIFFIsTiled(tiff);
    const std::uint64_t block =
        tiled ? libtiff().TIFFTileSize64(tiff) : libtiff().TIFFStripSize64(tiff);
    const std::uint64_t scanline = libtiff().TIFFScanlineSize64(tiff);
    if (block == 0 || scanline == 0) return {};
    const auto held = [](std::uint64_t v) {
        return v > std::uint64_t(kSaturated) ? kSaturated : std::int64_t(v);
    };
    std::uint16_t samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG;
    std::uint32_t tileHeight = 0;
    libtiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    libtiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    libtiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (tiled) libtiff().TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    const std::int64_t blocks =
        saturatingMul(held(block), planar == PLANARCONFIG_SEPARATE ? samples : 1);
    // Rows of a tile past the picture's last row are never kept.
    const std::int64_t rowBytes =
        saturatingMul(size.width(), (std::int64_t(samples) * bits + 7) / 8);
    const std::int64_t band =
        tiled ? saturatingMul(rowBytes, std::min<std::int64_t>(tileHeight, size.height())) : 0;
    const std::int64_t conversion =
        saturatingMul(size.width(), std::max<std::int64_t>(samples, 3) * 2);
    TiffBuffers buffers;
    buffers.total =
        saturatingAdd(saturatingAdd(blocks, band), saturatingAdd(held(scanline), conversion));
    buffers.largest = std::max({blocks, band, held(scanline), conversion});
    return buffers;
}

// A warning from the decoding of the data means samples were lost; one about the directory (a
// tag libtiff does not know, an odd count it corrects) leaves the picture as the file holds it.
bool warningLosesData(const char* module) {
    if (!module) return false;
    const std::string_view m(module);
    for (const std::string_view data : {"Decode", "JPEG", "Fill", "ReadEncoded", "ReadRaw",
                                        "ReadScanline", "ReadTile", "ReadStrip", "ReadRGBA", "gt"})
        if (m.find(data) != std::string_view::npos) return true;
    return false;
}

// Whatever libtiff says outside a file of ours goes nowhere either.
void quietLibtiff() {
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        libtiff().TIFFSetErrorHandler(nullptr);
        libtiff().TIFFSetWarningHandler(nullptr);
    });
}

// Lab relative to one white taken to Lab relative to D50: through XYZ, with Bradford's
// adaptation of the white (lcms2's), a matrix made once.
class LabWhiteAdaptation {
  public:
    static std::optional<LabWhiteAdaptation> from(const cmsCIExyY& white) {
        cmsCIEXYZ source{};
        lcms2().cmsxyY2XYZ(&source, &white);
        const cmsCIEXYZ& d50 = *lcms2().cmsD50_XYZ();
        if (std::abs(source.X - d50.X) < 1e-4 && std::abs(source.Z - d50.Z) < 1e-4)
            return std::nullopt;
        LabWhiteAdaptation adaptation;
        adaptation.white_ = source;
        // The adaptation is linear: its matrix's columns are the adapted unit vectors.
        const cmsCIEXYZ units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int c = 0; c < 3; ++c) {
            cmsCIEXYZ adapted{};
            lcms2().cmsAdaptToIlluminant(&adapted, &source, &d50, &units[c]);
            adaptation.m_[0][c] = adapted.X;
            adaptation.m_[1][c] = adapted.Y;
            adaptation.m_[2][c] = adapted.Z;
        }
        return adaptation;
    }

    cmsCIELab convert(const cmsCIELab& lab) const {
        cmsCIEXYZ xyz{};
        lcms2().cmsLab2XYZ(&white_, &xyz, &lab);
        const cmsCIEXYZ adapted{m_[0][0] * xyz.X + m_[0][1] * xyz.Y + m_[0][2] * xyz.Z,
                                m_[1][0] * xyz.X + m_[1][1] * xyz.Y + m_[1][2] * xyz.Z,
                                m_[2][0] * xyz.X + m_[2][1] * xyz.Y + m_[2][2] * xyz.Z};
        cmsCIELab out{};
        lcms2().cmsXYZ2Lab(lcms2().cmsD50_XYZ(), &out, &adapted);
        return out;
    }

  private:
    cmsCIEXYZ white_{};
    double m_[3][3] = {};
};

class TiffSession {
  public:
    TiffSession(const QByteArray& data, std::int64_t memoryCeiling)
        : data_(data), memoryCeiling_(memoryCeiling) {}
    ~TiffSession() {
        if (tiff_) libtiff().TIFFClose(tiff_);
    }
    TiffSession(const TiffSession&) = delete;
    TiffSession& operator=(const TiffSession&) = delete;

    Decoded run() {
        if (declaredBeyondEnd(firstDirectoryOffset())) return Decoded::failure(reason::kIncomplete);
        if (!open()) return Decoded::failure(damaged());
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        libtiff().TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width);
        libtiff().TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height);
        if (width == 0 || height == 0) return Decoded::failure(reason::kCorrupt);
        if (!pictureSizeAllowed(width, height))
            return Decoded::failure(tooLargeReason(width, height));
        size_ = QSize(int(width), int(height));
        if (dataBeyondEnd()) return Decoded::failure(reason::kIncomplete);
        readShape();
        if (const std::optional<Failure> refusal = beyondMemory())
            return Decoded::failure(*refusal);
        // A few bytes declaring a huge page cost nothing: its first data must decode before
        // the page's memory is taken.
        if (!firstDataDecodes()) return Decoded::failure(damaged());
        readColour();
        Decoded decoded = labSamples()   ? decodeLab()
                          : rawSamples() ? decodeRaw()
                                         : decodeThroughLibtiff();
        if (!decoded.ok()) return decoded;
        std::uint16_t orientation = ORIENTATION_TOPLEFT;
        libtiff().TIFFGetFieldDefaulted(tiff_, TIFFTAG_ORIENTATION, &orientation);
        Result<QImage> upright = applyOrientation(std::move(decoded.value.image), orientation);
        if (!upright.ok()) return Decoded::failure(upright.error);
        decoded.value.image = std::move(upright.value);
        return decoded;
    }

  private:
    // --- the file in memory, as libtiff's client procedures -------------------------------

    static TiffSession* of(thandle_t handle) { return static_cast<TiffSession*>(handle); }
    static tmsize_t read(thandle_t handle, void* out, tmsize_t size) {
        TiffSession* s = of(handle);
        const qint64 left = std::max<qint64>(0, s->data_.size() - s->at_);
        const qint64 count = std::min<qint64>(size, left);
        if (count > 0) std::memcpy(out, s->data_.constData() + s->at_, std::size_t(count));
        s->at_ += count;
        return tmsize_t(count);
    }
    static tmsize_t write(thandle_t, void*, tmsize_t) { return 0; }
    static toff_t seek(thandle_t handle, toff_t offset, int whence) {
        TiffSession* s = of(handle);
        const qint64 base = whence == SEEK_CUR ? s->at_ : whence == SEEK_END ? s->data_.size() : 0;
        if (offset > toff_t(std::numeric_limits<qint64>::max() / 2)) return toff_t(-1);
        s->at_ = base + qint64(offset);
        return toff_t(s->at_);
    }
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t handle) { return toff_t(of(handle)->data_.size()); }
    // The bytes are in memory already: libtiff may read them in place.
    static int map(thandle_t handle, void** base, toff_t* size) {
        *base = const_cast<char*>(of(handle)->data_.constData());
        *size = toff_t(of(handle)->data_.size());
        return 1;
    }
    static void unmap(thandle_t, void*, toff_t) {}

    static int onError(TIFF*, void* session, const char*, const char*, va_list) {
        static_cast<TiffSession*>(session)->failed_ = true;
        return 1;  // handled: libtiff's own handler (stderr) is not called
    }
    static int onWarning(TIFF*, void* session, const char* module, const char*, va_list) {
        if (warningLosesData(module)) static_cast<TiffSession*>(session)->failed_ = true;
        return 1;
    }

    bool open() {
        quietLibtiff();
        TIFFOpenOptions* options = libtiff().TIFFOpenOptionsAlloc();
        if (!options) return false;
        libtiff().TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
        libtiff().TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffSession::onError, this);
        libtiff().TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffSession::onWarning, this);
        tiff_ = libtiff().TIFFClientOpenExt("picture", "r", this, &TiffSession::read,
                                            &TiffSession::write, &TiffSession::seek,
                                            &TiffSession::close, &TiffSession::size,
                                            &TiffSession::map, &TiffSession::unmap, options);
        libtiff().TIFFOpenOptionsFree(options);
        return tiff_ && !failed_;
    }
    Failure damaged() const { return reason::kCorrupt; }

    // --- how whole the file is ------------------------------------------------------------

    std::uint64_t firstDirectoryOffset() const {
        const bool little = data_.startsWith("II");
        const auto u32 = [&](qsizetype at) { return little ? le32(data_, at) : be32(data_, at); };
        const bool big = data_.size() >= 4 && (little ? le16(data_, 2) : be16(data_, 2)) == 43;
        if (!big) return data_.size() >= 8 ? u32(4) : ~std::uint64_t(0);
        if (data_.size() < 16) return ~std::uint64_t(0);
        return little ? (std::uint64_t(u32(12)) << 32 | u32(8))
                      : (std::uint64_t(u32(8)) << 32 | u32(12));
    }
    bool declaredBeyondEnd(std::uint64_t offset) const {
        return offset >= std::uint64_t(data_.size());
    }
    // A strip or tile whose bytes lie past the file's end: the file was cut short.
    bool dataBeyondEnd() const {
        const std::uint32_t count = libtiff().TIFFNumberOfStrips(tiff_);
        for (std::uint32_t i = 0; i < count; ++i) {
            int failed = 0;
            const std::uint64_t offset = libtiff().TIFFGetStrileOffsetWithErr(tiff_, i, &failed);
            const std::uint64_t bytes = libtiff().TIFFGetStrileByteCountWithErr(tiff_, i, &failed);
            if (!failed && bytes > 0 && offset + bytes > std::uint64_t(data_.size())) return true;
        }
        return false;
    }

    // --- the memory the decoding takes ----------------------------------------------------

    // The picture (in 16-bit words first when its samples are deeper, and its turned copy
    // after it) and the buffers its tags declare, within the load's ceiling, and no buffer
    // beyond what libtiff itself may take at once: refused before any of it is taken.
    std::optional<Failure> beyondMemory() const {
        const TiffBuffers buffers = tiffBuffersOf(tiff_, size_);
        if (buffers.total == 0) return damaged();
        if (buffers.largest > kMaxTiffAllocation) return reason::outOfMemory(size_);
        if (memoryCeiling_ <= 0) return std::nullopt;
        const std::int64_t picture = std::int64_t(size_.width()) * size_.height() * 4;
        const std::int64_t words = rawSamples() && bits_ >= 16 ? picture * 2 : 0;
        std::uint16_t orientation = ORIENTATION_TOPLEFT;
        libtiff().TIFFGetFieldDefaulted(tiff_, TIFFTAG_ORIENTATION, &orientation);
        const std::int64_t peak = std::max(saturatingAdd(picture + words, buffers.total),
                                           orientation != ORIENTATION_TOPLEFT ? picture * 2 : 0);
        if (peak > memoryCeiling_) return reason::outOfMemory(size_);
        return std::nullopt;
    }

    // The first strip's or tile's first bytes, decoded by a session of their own, so that this
    // one's reading starts afresh.
    bool firstDataDecodes() const {
        TiffSession probe(data_, memoryCeiling_);
        if (!probe.open()) return false;
        const bool tiled = libtiff().TIFFIsTiled(probe.tiff_);
        const tmsize_t whole =
            tiled ? libtiff().TIFFTileSize(probe.tiff_) : libtiff().TIFFStripSize(probe.tiff_);
        // Whole rows: a predictor decodes nothing less.
        const tmsize_t row = tiled ? libtiff().TIFFTileRowSize(probe.tiff_)
                                   : libtiff().TIFFScanlineSize(probe.tiff_);
        if (whole <= 0 || row <= 0) return false;
        // libjpeg decodes a strip of subsampled YCbCr only whole: a part of it is no test.
        std::uint16_t compression = COMPRESSION_NONE;
        libtiff().TIFFGetFieldDefaulted(probe.tiff_, TIFFTAG_COMPRESSION, &compression);
        const tmsize_t size =
            compression == COMPRESSION_JPEG
                ? whole
                : std::min(whole, row * std::max<tmsize_t>(1, (tmsize_t(1) << 16) / row));
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
        const tmsize_t got =
            tiled ? libtiff().TIFFReadEncodedTile(probe.tiff_, 0, buffer.data(), size)
                  : libtiff().TIFFReadEncodedStrip(probe.tiff_, 0, buffer.data(), size);
        return got > 0 && !probe.failed_;
    }

    // --- what the samples are -------------------------------------------------------------

    void readShape() {
        libtiff().TIFFGetFieldDefaulted(tiff_, TIFFTAG_PHOTOMETRIC, &photometric_);
        libtiff().TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits_);
        libtiff().TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples_);
        libtiff().TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar_);
        libtiff().TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLEFORMAT, &sampleFormat_);
        libtiff().TIFFGetFieldDefaulted(tiff_, TIFFTAG_INKSET, &inkSet_);
        libtiff().TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression_);
        std::uint16_t extraCount = 0;
        std::uint16_t* extras = nullptr;
        libtiff().TIFFGetFieldDefaulted(tiff_, TIFFTAG_EXTRASAMPLES, &extraCount, &extras);
        colourChannels_ = photometric_ == PHOTOMETRIC_RGB || labSamples() ? 3
                          : photometric_ == PHOTOMETRIC_SEPARATED   ? 4
                                                                    : 1;
        if (extraCount > 0 && extras && samples_ > colourChannels_ &&
            (extras[0] == EXTRASAMPLE_ASSOCALPHA || extras[0] == EXTRASAMPLE_UNASSALPHA)) {
            alpha_ = true;
            premultiplied_ = extras[0] == EXTRASAMPLE_ASSOCALPHA;
        }
    }
    void readColour() {
        std::uint32_t length = 0;
        void* profile = nullptr;
        if (libtiff().TIFFGetField(tiff_, TIFFTAG_ICCPROFILE, &length, &profile) && profile &&
            length > 0)
            colour_.icc = QByteArray(static_cast<const char*>(profile), qsizetype(length));
    }
    // 8- and 16-bit RGB, grey and CMYK of interleaved samples, and RGB and grey in 16- or 32-bit
    // floating point (which libtiff's RGBA reader refuses): read as they are, so that their
    // colours are converted at their own depth. The rest goes through libtiff's RGBA reader.
    bool rawSamples() const {
        const bool kind = photometric_ == PHOTOMETRIC_RGB ||
                          photometric_ == PHOTOMETRIC_MINISBLACK ||
                          (photometric_ == PHOTOMETRIC_SEPARATED && inkSet_ == INKSET_CMYK);
        const bool depth = sampleFormat_ == SAMPLEFORMAT_UINT ? bits_ == 8 || bits_ == 16
                                                              : floatingPoint();
        return kind && planar_ == PLANARCONFIG_CONTIG && depth && samples_ >= colourChannels_ &&
               compression_ != COMPRESSION_OJPEG;
    }
    bool floatingPoint() const {
        return sampleFormat_ == SAMPLEFORMAT_IEEEFP && (bits_ == 16 || bits_ == 32) &&
               photometric_ != PHOTOMETRIC_SEPARATED;
    }
    // A row of floating-point samples, 0 black and 1 white, as 16-bit words; light beyond white
    // is clipped, as it is in an SDR picture. libtiff has put them in this machine's order.
    void floatsToWords(const std::uint8_t* row, std::size_t count, std::uint16_t* words) const {
        for (std::size_t i = 0; i < count; ++i) {
            float v = 0;
            if (bits_ == 32) {
                std::memcpy(&v, row + 4 * i, 4);
            } else {
                std::uint16_t h = 0;
                std::memcpy(&h, row + 2 * i, 2);
                v = halfToFloat(h);
            }
            words[i] = v > 0 ? std::uint16_t(std::min(v, 1.0f) * 65535.0f + 0.5f) : 0;
        }
    }
    static float halfToFloat(std::uint16_t h) {
        const int exponent = (h >> 10) & 0x1F, fraction = h & 0x3FF;
        const float magnitude = exponent == 0    ? std::ldexp(float(fraction), -24)
                                : exponent == 31 ? (fraction ? NAN : INFINITY)
                                                 : std::ldexp(float(fraction | 0x400), exponent - 25);
        return h & 0x8000 ? -magnitude : magnitude;
    }

    // 8- and 16-bit CIELab (a and b signed) and ICCLab (a and b offset by half the range),
    // interleaved: libtiff's RGBA reader casts them yellow and takes 8 bits; lcms2 converts
    // them exactly.
    bool labSamples() const {
        return (photometric_ == PHOTOMETRIC_CIELAB || photometric_ == PHOTOMETRIC_ICCLAB) &&
               planar_ == PLANARCONFIG_CONTIG && sampleFormat_ == SAMPLEFORMAT_UINT &&
               (bits_ == 8 || bits_ == 16) && samples_ >= 3 && compression_ != COMPRESSION_OJPEG;
    }

    // The white the Lab values are relative to: the file's WhitePoint (ImageMagick writes
    // D65's), else D50, ICC's own.
    cmsCIExyY labWhite() const {
        float* point = nullptr;
        if (libtiff().TIFFGetField(tiff_, TIFFTAG_WHITEPOINT, &point) && point &&
            point[0] > 0 && point[1] > 0 && point[0] + point[1] < 1)
            return {point[0], point[1], 1.0};
        return *lcms2().cmsD50_xyY();
    }

    // --- decoding -------------------------------------------------------------------------

    // Lab relative to its white, through lcms2 to sRGB, row by row. An alpha sample after L,
    // a and b is kept.
    Decoded decodeLab() {
        if (!lcms2Table().ok()) return Decoded::failure(codecLibraryMissing(lcms2Table().failure));
        PictureMemory out(size_, outFormat());
        if (!out.ok()) return Decoded::failure(reason::outOfMemory(size_));
        using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
        const Profile lab(lcms2().cmsCreateLab4Profile(nullptr), lcms2().cmsCloseProfile);
        const Profile srgb(lcms2().cmsCreate_sRGBProfile(), lcms2().cmsCloseProfile);
        if (!lab || !srgb) return Decoded::failure(reason::outOfMemory(size_));
        const std::unique_ptr<void, decltype(&cmsDeleteTransform)> transform(
            lcms2().cmsCreateTransform(lab.get(), TYPE_Lab_FLT, srgb.get(), TYPE_RGB_8,
                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE),
            lcms2().cmsDeleteTransform);
        if (!transform) return Decoded::failure(reason::outOfMemory(size_));
        const int width = size_.width();
        const std::size_t stride = std::size_t(samples_);
        const bool signedAb = photometric_ == PHOTOMETRIC_CIELAB;
        const bool wide = bits_ == 16;
        // L over its range to 0..100; a and b signed, or offset by half their range, in units
        // of one (8 bits) or of 1/256 (16 bits).
        const float lScale = wide ? 100.0f / 65535 : 100.0f / 255;
        const auto ab = [signedAb, wide](unsigned v) {
            if (wide) return signedAb ? float(std::int16_t(v)) / 256 : float(v) / 256 - 128;
            return signedAb ? float(std::int8_t(v)) : float(v) - 128;
        };
        // lcms2 takes Lab relative to D50 alone; Lab of another white is adapted to it first.
        const std::optional<LabWhiteAdaptation> toD50 = LabWhiteAdaptation::from(labWhite());
        bool ok = false;
        try {
            std::vector<float> labRow(std::size_t(width) * 3);
            std::vector<std::uint8_t> rgbRow(labRow.size());
            ok = forEachRow([&](int y, const std::uint8_t* row) {
                const auto* row16 = reinterpret_cast<const std::uint16_t*>(row);
                const auto sample = [&](std::size_t i) -> unsigned {
                    return wide ? row16[i] : row[i];
                };
                for (int x = 0; x < width; ++x) {
                    const std::size_t at = std::size_t(x) * stride;
                    cmsCIELab value{sample(at) * lScale, ab(sample(at + 1)), ab(sample(at + 2))};
                    if (toD50) value = toD50->convert(value);
                    labRow[3 * x] = float(value.L);
                    labRow[3 * x + 1] = float(value.a);
                    labRow[3 * x + 2] = float(value.b);
                }
                lcms2().cmsDoTransform(transform.get(), labRow.data(), rgbRow.data(),
                                       cmsUInt32Number(width));
                auto* line = reinterpret_cast<QRgb*>(out.image().scanLine(y));
                for (int x = 0; x < width; ++x) {
                    const unsigned a = alpha_ ? sample(std::size_t(x) * stride + 3) : 0xFFFF;
                    line[x] = qRgba(rgbRow[3 * x], rgbRow[3 * x + 1], rgbRow[3 * x + 2],
                                    alpha_ ? int(wide ? a >> 8 : a) : 255);
                }
            });
        } catch (const std::bad_alloc&) {
            return Decoded::failure(reason::outOfMemory(size_));
        }
        if (!ok || failed_) return Decoded::failure(damaged());
        return finished(std::move(out.image()), ColourVerdict::Converted);
    }

    QImage::Format outFormat() const {
        if (!alpha_) return QImage::Format_RGB32;
        return QImage::Format_ARGB32;
    }

    // Calls row(y, samples) for every row of the page, in order; false when libtiff failed.
    template <typename Row>
    bool forEachRow(Row row) {
        const std::size_t pixelBytes = std::size_t(samples_) * bits_ / 8;
        const std::size_t rowBytes = pixelBytes * std::size_t(size_.width());
        std::vector<std::uint8_t> buffer;
        if (!libtiff().TIFFIsTiled(tiff_)) {
            const tmsize_t scanline = libtiff().TIFFScanlineSize(tiff_);
            if (scanline < tmsize_t(rowBytes)) return false;
            buffer.resize(std::size_t(scanline));
            for (int y = 0; y < size_.height(); ++y) {
                if (libtiff().TIFFReadScanline(tiff_, buffer.data(), std::uint32_t(y), 0) < 0 ||
                    failed_)
                    return false;
                row(y, buffer.data());
            }
            return true;
        }
        std::uint32_t tileWidth = 0;
        std::uint32_t tileHeight = 0;
        libtiff().TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &tileWidth);
        libtiff().TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &tileHeight);
        const tmsize_t tileBytes = libtiff().TIFFTileSize(tiff_);
        const std::size_t tileRowBytes = pixelBytes * tileWidth;
        if (tileWidth == 0 || tileHeight == 0 || tileBytes < tmsize_t(tileRowBytes * tileHeight))
            return false;
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(tileBytes));
        buffer.resize(rowBytes * std::min(tileHeight, std::uint32_t(size_.height())));
        for (std::uint32_t top = 0; top < std::uint32_t(size_.height()); top += tileHeight) {
            const std::uint32_t rows = std::min(tileHeight, std::uint32_t(size_.height()) - top);
            for (std::uint32_t left = 0; left < std::uint32_t(size_.width()); left += tileWidth) {
                if (libtiff().TIFFReadTile(tiff_, tile.data(), left, top, 0, 0) < 0 || failed_)
                    return false;
                const std::size_t span =
                    pixelBytes * std::min(tileWidth, std::uint32_t(size_.width()) - left);
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::memcpy(&buffer[r * rowBytes + pixelBytes * left], &tile[r * tileRowBytes],
                                span);
            }
            for (std::uint32_t r = 0; r < rows; ++r) row(int(top + r), &buffer[r * rowBytes]);
        }
        return true;
    }

    // Eight-bit samples are laid into the picture's own memory as R, G, B, A or C, M, Y, K
    // bytes and converted where they lie; 16-bit ones into words of their own first.
    Decoded decodeRaw() {
        PictureMemory out(size_, outFormat());
        if (!out.ok()) return Decoded::failure(reason::outOfMemory(size_));
        const bool deep = bits_ >= 16;
        const bool floating = sampleFormat_ == SAMPLEFORMAT_IEEEFP;
        std::vector<std::uint16_t> words;
        std::optional<PictureMemory> wide;
        if (deep) {
            wide.emplace(size_, QImage::Format_RGBA64);
            if (!wide->ok()) return Decoded::failure(reason::outOfMemory(size_));
        }
        QImage& target = deep ? wide->image() : out.image();
        const int stride = samples_;
        const int alphaAt = alpha_ ? colourChannels_ : -1;
        const int width = size_.width();
        bool ok = false;
        try {
            if (floating) words.resize(std::size_t(width) * std::size_t(stride));
            ok = forEachRow([&](int y, const std::uint8_t* row) {
                if (deep) {
                    if (floating) floatsToWords(row, words.size(), words.data());
                    const auto* in = floating ? words.data()
                                              : reinterpret_cast<const std::uint16_t*>(row);
                    auto* line = reinterpret_cast<std::uint16_t*>(target.scanLine(y));
                    for (int x = 0; x < width; ++x, in += stride, line += 4)
                        copyPixel(in, line, alphaAt, std::uint16_t(65535));
                } else {
                    std::uint8_t* line = target.scanLine(y);
                    for (int x = 0; x < width; ++x, row += stride, line += 4)
                        copyPixel(row, line, alphaAt, std::uint8_t(255));
                }
            });
        } catch (const std::bad_alloc&) {
            return Decoded::failure(reason::outOfMemory(size_));
        }
        if (!ok || failed_) return Decoded::failure(damaged());
        const SampleLayout layout =
            photometric_ == PHOTOMETRIC_SEPARATED
                ? (deep ? SampleLayout::Cmyk16 : SampleLayout::Cmyk8)
            : photometric_ == PHOTOMETRIC_RGB
                ? (deep ? SampleLayout::Rgba16 : SampleLayout::Rgba8)
                : (deep ? SampleLayout::Rgba16Grey : SampleLayout::Rgb32Grey);
        const ColourVerdict verdict = convertToSrgb(
            {target.constBits(), target.bytesPerLine(), layout}, colour_, out.image());
        return finished(std::move(out.image()), verdict);
    }
    // One pixel into four samples: colour, then alpha (opaque without one); grey is widened
    // to three equal samples.
    template <typename Sample>
    void copyPixel(const Sample* in, Sample* out, int alphaAt, Sample opaque) const {
        if (colourChannels_ == 1) {
            out[0] = out[1] = out[2] = in[0];
            out[3] = alphaAt >= 0 ? in[alphaAt] : opaque;
            return;
        }
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = colourChannels_ == 4 ? in[3] : alphaAt >= 0 ? in[alphaAt] : opaque;
    }

    // Palettes, 1 to 4 bits, YCbCr, separate planes and the like: libtiff's RGBA reader, into
    // the picture's memory as R, G, B, A bytes in the file's own row order. It premultiplies
    // alpha, and turns CMYK into RGB by itself.
    Decoded decodeThroughLibtiff() {
        char message[1024] = {};
        if (!libtiff().TIFFRGBAImageOK(tiff_, message))
            return Decoded::failure(reason::kUnknownFormat);
        std::uint16_t orientation = ORIENTATION_TOPLEFT;
        libtiff().TIFFGetFieldDefaulted(tiff_, TIFFTAG_ORIENTATION, &orientation);
        PictureMemory out(size_, outFormat());
        if (!out.ok()) return Decoded::failure(reason::outOfMemory(size_));
        QImage& image = out.image();
        auto* raster = reinterpret_cast<std::uint32_t*>(image.bits());
        // Asked in the file's own orientation, the rows come as stored; turning is done after.
        if (!libtiff().TIFFReadRGBAImageOriented(tiff_, std::uint32_t(size_.width()),
                                                 std::uint32_t(size_.height()), raster, orientation,
                                                 1) ||
            failed_)
            return Decoded::failure(damaged());
        // The raster's words hold R in their low byte: as bytes, R, G, B, A on any machine.
        if (Q_BYTE_ORDER == Q_BIG_ENDIAN)
            for (qsizetype i = 0; i < qsizetype(size_.width()) * size_.height(); ++i)
                raster[i] = qToLittleEndian(raster[i]);
        const bool grey =
            photometric_ == PHOTOMETRIC_MINISBLACK || photometric_ == PHOTOMETRIC_MINISWHITE;
        // CMYK was already made RGB by its inks: a CMYK profile no longer fits it.
        ColourDescription colour =
            photometric_ == PHOTOMETRIC_SEPARATED ? ColourDescription{} : colour_;
        if (photometric_ == PHOTOMETRIC_SEPARATED && !colour_.icc.isEmpty())
            colour.unreadable = true;
        const ColourVerdict verdict =
            convertToSrgb({image.constBits(), image.bytesPerLine(),
                           grey ? SampleLayout::Rgb32Grey : SampleLayout::Rgba8},
                          colour, image);
        QImage picture = std::move(image);
        if (alpha_) picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        return Decoded::success({std::move(picture), verdict});
    }

    Decoded finished(QImage picture, ColourVerdict verdict) const {
        if (alpha_ && premultiplied_)
            picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        return Decoded::success({std::move(picture), verdict});
    }

    const QByteArray& data_;
    const std::int64_t memoryCeiling_;
    qint64 at_ = 0;
    TIFF* tiff_ = nullptr;
    bool failed_ = false;
    QSize size_;
    std::uint16_t photometric_ = PHOTOMETRIC_MINISBLACK;
    std::uint16_t bits_ = 1;
    std::uint16_t samples_ = 1;
    std::uint16_t planar_ = PLANARCONFIG_CONTIG;
    std::uint16_t sampleFormat_ = SAMPLEFORMAT_UINT;
    std::uint16_t inkSet_ = INKSET_CMYK;
    std::uint16_t compression_ = COMPRESSION_NONE;
    int colourChannels_ = 1;
    bool alpha_ = false;
    bool premultiplied_ = false;
    ColourDescription colour_;
};

// libtiff over a device, for the header alone: every message goes nowhere.
namespace device {
QIODevice* of(thandle_t handle) { return static_cast<QIODevice*>(handle); }
tmsize_t read(thandle_t handle, void* out, tmsize_t size) {
    return tmsize_t(of(handle)->read(static_cast<char*>(out), qint64(size)));
}
tmsize_t write(thandle_t, void*, tmsize_t) { return 0; }
toff_t seek(thandle_t handle, toff_t offset, int whence) {
    QIODevice* file = of(handle);
    const qint64 base = whence == SEEK_CUR ? file->pos() : whence == SEEK_END ? file->size() : 0;
    if (offset > toff_t(std::numeric_limits<qint64>::max() / 2)) return toff_t(-1);
    return file->seek(base + qint64(offset)) ? toff_t(file->pos()) : toff_t(-1);
}
int close(thandle_t) { return 0; }
toff_t size(thandle_t handle) { return toff_t(of(handle)->size()); }
int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) {}
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }
}  // namespace device

}  // namespace

TiffDeclared readTiffDeclared(QIODevice& file) {
    TiffDeclared declared;
    if (!libtiffTable().ok()) return declared;  // the load says why
    quietLibtiff();
    TIFFOpenOptions* options = libtiff().TIFFOpenOptionsAlloc();
    if (!options) return declared;
    libtiff().TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
    libtiff().TIFFOpenOptionsSetErrorHandlerExtR(options, &device::quiet, nullptr);
    libtiff().TIFFOpenOptionsSetWarningHandlerExtR(options, &device::quiet, nullptr);
    if (!file.seek(0)) return declared;
    TIFF* tiff = libtiff().TIFFClientOpenExt("picture", "rm", &file, &device::read, &device::write,
                                             &device::seek, &device::close, &device::size,
                                             &device::noMap, &device::noUnmap, options);
    libtiff().TIFFOpenOptionsFree(options);
    if (!tiff) return declared;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    std::uint16_t bits = 8;
    if (libtiff().TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) &&
        libtiff().TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
        declared.size = QSize(int(std::min<std::uint32_t>(width, INT32_MAX)),
                              int(std::min<std::uint32_t>(height, INT32_MAX)));
    libtiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    libtiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    declared.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    declared.bitsPerSample = bits;
    if (declared.size.isValid()) {
        const TiffBuffers buffers = tiffBuffersOf(tiff, declared.size);
        declared.bufferBytes = buffers.total > 0 ? buffers.total : kSaturated;
    }
    libtiff().TIFFClose(tiff);
    return declared;
}

bool isTiffFile(const QByteArray& d) {
    if (d.size() < 8) return false;
    if (d.startsWith("II")) return le16(d, 2) == 42 || le16(d, 2) == 43;
    if (d.startsWith("MM")) return be16(d, 2) == 42 || be16(d, 2) == 43;
    return false;
}

Result<SrgbPicture> decodeTiff(const QByteArray& data, std::int64_t memoryCeiling) {
    if (!libtiffTable().ok()) return Decoded::failure(codecLibraryMissing(libtiffTable().failure));
    TiffSession session(data, memoryCeiling);
    return session.run();
}

}  // namespace ordelux
