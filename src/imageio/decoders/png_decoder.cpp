// PNG decoding over libpng's own API: its warnings lose nothing, its errors refuse.
#include "imageio/decoders/png_decoder.h"

#include <png.h>

#include <array>
#include <condition_variable>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "core/row_bands.h"
#include "imageio/byte_order.h"
#include "imageio/hdr_tone_map.h"
#include "imageio/picture_limits.h"
#include "imageio/picture_memory.h"
#include "imageio/picture_orientation.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

enum class Verdict { Whole, Damaged, CutShort, TooLarge, OutOfMemory };

// An HDR picture read row by row is tone-mapped in bands of about this many bytes of 16-bit
// samples, small enough to stay in the processor's cache between the decoding and the mapping,
// a few of them at once so that the mapping on other threads keeps pace with the decoding.
constexpr std::size_t kHdrBandBytes = std::size_t(1) << 20;
constexpr int kHdrBandBuffers = 4;
// Threads beside the decoder for the mapping: one keeps pace with libpng's decoding, the second
// covers a busy machine.
constexpr int kHdrMappers = 2;

// Everything libpng touches lives here, built before the jump point and torn down after it,
// so that a jump out of libpng skips no C++ object's end.
class PngSession {
  public:
    PngSession(const QByteArray& data, std::int64_t memoryCeiling)
        : data_(data), memoryCeiling_(memoryCeiling) {
        png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, this, &PngSession::error,
                                        &PngSession::warning, this, &PngSession::allocate,
                                        &PngSession::release);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngSession() {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    PngSession(const PngSession&) = delete;
    PngSession& operator=(const PngSession&) = delete;

    Result<SrgbPicture> run() {
        if (!png_ || !info_) return Result<SrgbPicture>::failure(reason::outOfMemory(QSize()));
        const bool decoded = decode();
        finishMapping(decoded);
        if (decoded) return toSrgb();
        switch (verdict_) {
            case Verdict::CutShort:
                return Result<SrgbPicture>::failure(reason::kIncomplete);
            case Verdict::TooLarge:
                return Result<SrgbPicture>::failure(tooLargeReason(width_, height_));
            case Verdict::OutOfMemory:
                return Result<SrgbPicture>::failure(
                    reason::outOfMemory(QSize(int(width_), int(height_))));
            case Verdict::Whole:
            case Verdict::Damaged:
                break;
        }
        return Result<SrgbPicture>::failure(reason::kCorrupt);
    }

  private:
    static PngSession* of(png_structp png) {
        return static_cast<PngSession*>(png_get_error_ptr(png));
    }
    [[noreturn]] void stop(Verdict verdict) {
        if (verdict_ == Verdict::Whole) verdict_ = verdict;
        png_longjmp(png_, 1);
    }
    // An error after a failed allocation is the memory's, whatever words libpng gives it.
    [[noreturn]] static void error(png_structp png, png_const_charp) {
        PngSession* session = of(png);
        session->stop(session->allocationFailed_ ? Verdict::OutOfMemory : Verdict::Damaged);
    }
    // Warnings lose nothing, but for those on the pixels themselves: a zlib error met once the
    // rows are read (a wrong checksum of the stream, in a data chunk of its own) tells that
    // the pixels are not what was written. Bytes after the stream lose nothing.
    static void warning(png_structp png, png_const_charp message) {
        const QByteArray text(message);
        if (text.startsWith("IDAT") && !text.contains("Extra compressed data") &&
            !text.contains("Too much image data"))
            of(png)->imageDataDamaged_ = true;
        // A transparency chunk libpng drops (a bad checksum, values out of range) would change
        // the picture: it is damage too.
        if (text.startsWith("tRNS")) of(png)->imageDataDamaged_ = true;
        // A profile libpng rejects is worded as a warning about the iCCP chunk; the profile is
        // then dropped, and the picture taken as sRGB.
        if (text.startsWith("iCCP")) of(png)->profileRejected_ = true;
    }
    static png_voidp allocate(png_structp png, png_alloc_size_t size) {
        void* memory = std::malloc(size);
        if (!memory) static_cast<PngSession*>(png_get_mem_ptr(png))->allocationFailed_ = true;
        return memory;
    }
    static void release(png_structp, png_voidp memory) { std::free(memory); }
    static void read(png_structp png, png_bytep out, png_size_t length) {
        PngSession* session = static_cast<PngSession*>(png_get_io_ptr(png));
        if (length > std::size_t(session->data_.size()) - session->at_)
            session->stop(Verdict::CutShort);
        std::memcpy(out, session->data_.constData() + session->at_, length);
        session->at_ += length;
    }

    // The decode itself; false with the verdict when libpng stopped. No object with a
    // destructor is made in this frame: a stop jumps straight back to its start.
    bool decode() {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_read_fn(png_, this, &PngSession::read);
        png_set_benign_errors(png_, 1);
        // libpng does not know PNG's third edition's HDR chunks: they are kept for us. So is
        // eXIf, which libpng drops when the writer put "Exif\0\0" before its TIFF structure.
        static const png_byte kKeptChunks[] = "cICP\0cLLi\0mDCv\0eXIf";
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_ALWAYS, kKeptChunks, 4);
        png_read_info(png_, info_);
        width_ = png_get_image_width(png_, info_);
        height_ = png_get_image_height(png_, info_);
        if (!pictureSizeAllowed(width_, height_)) stop(Verdict::TooLarge);
        const int colourType = png_get_color_type(png_, info_);
        const bool alpha =
            (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png_, info_, PNG_INFO_tRNS);
        grey_ = !(colourType & PNG_COLOR_MASK_COLOR);
        readColour();
        readExifChunk();
        // 16-bit samples with colours to convert keep their 16 bits until they are converted.
        deep_ = png_get_bit_depth(png_, info_) == 16 && !describesSrgb(colour_);
        // HDR samples are tone-mapped in bands as libpng hands their rows over, rather than
        // kept as a whole 16-bit picture; an interlaced picture's rows are whole only at the end.
        if (deep_ && png_get_interlace_type(png_, info_) == PNG_INTERLACE_NONE) takeHdrConversion();
        png_set_expand(png_);  // palettes, small greys and transparency keys to full channels
        if (!deep_) png_set_scale_16(png_);
        png_set_gray_to_rgb(png_);
        if (deep_) {
            // R, G, B, A in native 16-bit words, as Qt's RGBA64.
            if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) png_set_swap(png_);
            if (!alpha) png_set_filler(png_, 0xFFFF, PNG_FILLER_AFTER);
        } else if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            png_set_bgr(png_);
            if (!alpha) png_set_filler(png_, 0xFF, PNG_FILLER_AFTER);
        } else {
            png_set_swap_alpha(png_);
            if (!alpha) png_set_filler(png_, 0xFF, PNG_FILLER_BEFORE);
        }
        png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        if (png_get_rowbytes(png_, info_) != std::size_t(width_) * (deep_ ? 8 : 4))
            stop(Verdict::Damaged);
        alpha_ = alpha;
        if (beyondCeiling()) stop(Verdict::OutOfMemory);
        if (hdr_) {
            if (!takeHdrBands(alpha)) stop(Verdict::OutOfMemory);
            for (int from = 0; from < int(height_); from += bandRows_) {
                const int buffer = freeBandBuffer();
                const int rows = std::min(bandRows_, int(height_) - from);
                png_bytepp pointers = rows_.data() + std::size_t(buffer) * std::size_t(bandRows_);
                png_read_rows(png_, pointers, nullptr, png_uint_32(rows));
                handOver({buffer, from, rows});
            }
        } else {
            if (!takePicture(alpha)) stop(Verdict::OutOfMemory);
            png_read_image(png_, rows_.data());
        }
        png_read_end(png_, info_);  // an eXIf chunk may come after the pixels
        if (imageDataDamaged_) stop(Verdict::Damaged);
        readExifChunk();
        return true;
    }
    // The orientation and EXIF's mark of Adobe RGB; the mark yields to every colour chunk,
    // sRGB's among them. Read before the pixels too, so that a 16-bit picture to convert keeps
    // its 16 bits when its eXIf comes first.
    void readExifChunk() {
        png_unknown_chunkp chunks = nullptr;
        const int count = png_get_unknown_chunks(png_, info_, &chunks);
        for (int i = 0; i < count; ++i) {
            if (std::memcmp(chunks[i].name, "eXIf", 4) != 0) continue;
            const ExifFacts facts = readExif(chunks[i].data, chunks[i].size);
            orientation_ = facts.orientation;
            colour_.exifAdobeRgb = facts.adobeRgb && !srgbSaid_;
        }
    }
    // The samples and, when they are deeper, the picture they are converted into: within the
    // load's ceiling before either is taken.
    bool beyondCeiling() const {
        if (memoryCeiling_ <= 0) return false;
        const std::int64_t pixels = std::int64_t(width_) * height_;
        return pixels * (deep_ ? 8 + 4 : 4) > memoryCeiling_;
    }
    bool takePicture(bool alpha) {
        memory_.emplace(QSize(int(width_), int(height_)), deep_   ? QImage::Format_RGBA64
                                                          : alpha ? QImage::Format_ARGB32
                                                                  : QImage::Format_RGB32);
        if (!memory_->ok()) return false;
        try {
            rows_.resize(std::size_t(height_));
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (std::size_t y = 0; y < rows_.size(); ++y) rows_[y] = memory_->image().scanLine(int(y));
        return true;
    }

    void takeHdrConversion() {
        if (const std::optional<HdrConversion> hdr =
                hdrConversionOf(colour_, grey_ ? SampleLayout::Rgba16Grey : SampleLayout::Rgba16)) {
            hdr_.emplace(hdr->source);
            hdrVerdict_ = hdr->verdict;
        }
    }
    // The 8-bit picture the mapping writes, the band buffers libpng's rows go to, and the
    // threads that map them.
    bool takeHdrBands(bool alpha) {
        memory_.emplace(QSize(int(width_), int(height_)),
                        alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (!memory_->ok()) return false;
        (void)memory_->image().bits();  // writable once, before the mappers' threads share it
        const std::size_t rowBytes = std::size_t(width_) * 8;
        bandRows_ = int(std::clamp<std::size_t>(kHdrBandBytes / rowBytes, 1, height_));
        try {
            bandSamples_.resize(rowBytes / 2 * std::size_t(bandRows_) * kHdrBandBuffers);
            rows_.resize(std::size_t(bandRows_) * kHdrBandBuffers);
            freeBuffers_.reserve(kHdrBandBuffers);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (std::size_t i = 0; i < rows_.size(); ++i)
            rows_[i] = reinterpret_cast<png_bytep>(bandSamples_.data() + i * (rowBytes / 2));
        for (int b = kHdrBandBuffers - 1; b >= 0; --b) freeBuffers_.push_back(b);
        const int mappers = std::min(kHdrMappers, bandThreads() - 1);
        if (mappers > 0) mappers_.emplace(mappers, [this](int) { mapHandedOver(); });
        return true;
    }

    struct Band {
        int buffer;
        int from;  // the band's first row in the picture
        int rows;
    };
    void mapBand(const Band& band) {
        QImage& picture = memory_->image();
        for (int i = 0; i < band.rows; ++i) {
            const png_bytep samples = rows_[std::size_t(band.buffer * bandRows_ + i)];
            hdr_->mapRow(
                reinterpret_cast<const std::uint16_t*>(samples), int(width_),
                reinterpret_cast<QRgb*>(const_cast<uchar*>(picture.constScanLine(band.from + i))));
        }
    }
    // A buffer for the decoder's next band. With none free, the decoder maps a band waiting for
    // its mapper itself, so that it never waits for a thread that may not come; else one is
    // being mapped, and is free soon.
    int freeBandBuffer() {
        std::unique_lock lock(bandsMutex_);
        while (freeBuffers_.empty()) {
            if (handedOver_.empty()) {
                bandsChanged_.wait(lock);
                continue;
            }
            const Band band = handedOver_.front();
            handedOver_.pop_front();
            lock.unlock();
            mapBand(band);
            lock.lock();
            freeBuffers_.push_back(band.buffer);
        }
        const int buffer = freeBuffers_.back();
        freeBuffers_.pop_back();
        return buffer;
    }
    void handOver(const Band& band) {
        {
            const std::lock_guard lock(bandsMutex_);
            handedOver_.push_back(band);
        }
        bandsChanged_.notify_all();
    }
    // A mapper's work: the bands handed over, until the decoding is over.
    void mapHandedOver() {
        std::unique_lock lock(bandsMutex_);
        for (;;) {
            bandsChanged_.wait(lock, [this] { return !handedOver_.empty() || decodingOver_; });
            if (handedOver_.empty()) return;
            const Band band = handedOver_.front();
            handedOver_.pop_front();
            lock.unlock();
            mapBand(band);
            lock.lock();
            freeBuffers_.push_back(band.buffer);
            bandsChanged_.notify_all();
        }
    }
    // Every band handed over mapped (the decoding's own when no mapper came), or, when the
    // decoding stopped, dropped; the mappers gone before the memory they write is.
    void finishMapping(bool decoded) {
        if (!hdr_) return;
        {
            const std::lock_guard lock(bandsMutex_);
            decodingOver_ = true;
            if (!decoded) handedOver_.clear();
        }
        bandsChanged_.notify_all();
        if (mappers_) mappers_->wait();
        while (!handedOver_.empty()) {
            mapBand(handedOver_.front());
            handedOver_.pop_front();
        }
    }

    // cICP first, as PNG's third edition orders them; then iCCP; without it sRGB, or gAMA with or
    // without cHRM, as browsers read them.
    void readColour() {
        readHdrChunks();
        if (colour_.cicpTransfer != 0) return;
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        if (png_get_iCCP(png_, info_, &name, &compression, &profile, &length) && profile &&
            length > 0) {
            colour_.icc = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length));
            return;
        }
        if (profileRejected_) {
            colour_.unreadable = true;
            return;
        }
        int intent = 0;
        if (png_get_sRGB(png_, info_, &intent)) {
            srgbSaid_ = true;
            return;
        }
        double gamma = 0;
        if (!png_get_gAMA(png_, info_, &gamma)) return;
        colour_.gamma = gamma;
        std::array<double, 8> c{};
        if (png_get_cHRM(png_, info_, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]))
            colour_.chromaticities = c;
    }
    // cICP's H.273 code points (primaries, transfer, matrix, full range), and an HDR picture's
    // peak in cLLi (its content's brightest light) or mDCv (its mastering display's), both in
    // units of 0.0001 cd/m². A cICP naming a matrix other than RGB's, or limited range, does
    // not describe a PNG's samples and is left aside.
    void readHdrChunks() {
        png_unknown_chunkp chunks = nullptr;
        const int count = png_get_unknown_chunks(png_, info_, &chunks);
        double contentPeak = 0, masteringPeak = 0;
        for (int i = 0; i < count; ++i) {
            const png_unknown_chunk& chunk = chunks[i];
            const auto* d = chunk.data;
            const QByteArray name(reinterpret_cast<const char*>(chunk.name), 4);
            if (name == "cICP" && chunk.size == 4 && d[2] == 0 && d[3] == 1) {
                colour_.cicpPrimaries = d[0];
                colour_.cicpTransfer = d[1];
            } else if (name == "cLLi" && chunk.size == 8) {
                contentPeak = be32(d) / 10000.0;
            } else if (name == "mDCv" && chunk.size == 24) {
                masteringPeak = be32(d + 16) / 10000.0;
            }
        }
        colour_.peakNits = contentPeak > 0 ? contentPeak : masteringPeak;
    }

    Result<SrgbPicture> toSrgb() {
        QImage& samples = memory_->image();
        if (hdr_)
            return Result<SrgbPicture>::success({std::move(samples), hdrVerdict_, orientation_});
        if (!deep_) {
            const ColourVerdict verdict =
                convertToSrgb({samples.constBits(), samples.bytesPerLine(),
                               grey_ ? SampleLayout::Rgb32Grey : SampleLayout::Rgb32},
                              colour_, samples);
            return Result<SrgbPicture>::success({std::move(samples), verdict, orientation_});
        }
        PictureMemory out(samples.size(), alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (!out.ok()) return Result<SrgbPicture>::failure(reason::outOfMemory(samples.size()));
        const ColourVerdict verdict =
            convertToSrgb({samples.constBits(), samples.bytesPerLine(),
                           grey_ ? SampleLayout::Rgba16Grey : SampleLayout::Rgba16},
                          colour_, out.image());
        memory_.reset();  // the 16-bit samples are not needed any more
        return Result<SrgbPicture>::success({std::move(out.image()), verdict, orientation_});
    }

    const QByteArray& data_;
    const std::int64_t memoryCeiling_;
    std::size_t at_ = 0;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    Verdict verdict_ = Verdict::Whole;
    bool allocationFailed_ = false;
    bool imageDataDamaged_ = false;
    bool profileRejected_ = false;
    bool grey_ = false;
    bool alpha_ = false;
    bool deep_ = false;
    int orientation_ = 1;
    ColourDescription colour_;
    bool srgbSaid_ = false;  // an sRGB chunk
    png_uint_32 width_ = 0;
    png_uint_32 height_ = 0;
    std::optional<PictureMemory> memory_;
    std::vector<png_bytep> rows_;
    // The mapping of an HDR picture read in bands, and its bands: each buffer is free, handed
    // over to the mappers, or being filled or mapped.
    std::optional<HdrToSrgb> hdr_;
    ColourVerdict hdrVerdict_ = ColourVerdict::ToneMapped;
    int bandRows_ = 0;
    std::vector<std::uint16_t> bandSamples_;
    std::mutex bandsMutex_;
    std::condition_variable bandsChanged_;
    std::vector<int> freeBuffers_;
    std::deque<Band> handedOver_;
    bool decodingOver_ = false;
    std::optional<BandTasks> mappers_;
};

}  // namespace

Result<SrgbPicture> decodePng(const QByteArray& data, std::int64_t memoryCeiling) {
    PngSession session(data, memoryCeiling);
    return session.run();
}

}  // namespace ordelux
