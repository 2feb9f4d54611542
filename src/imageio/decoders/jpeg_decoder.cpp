// JPEG decoding over libjpeg-turbo's own API: damage known by message code and by the end marker.
#include "imageio/decoders/jpeg_decoder.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <atomic>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "core/row_bands.h"
#include "imageio/jpeg_hook.h"
#include "imageio/picture_limits.h"
#include "imageio/picture_memory.h"
#include "imageio/picture_orientation.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

enum class Verdict { Whole, CutShort, Damaged, TooManyScans, TooLarge, OutOfMemory, Precision };

// Warnings after which the picture is still exactly what the file holds.
bool losesNothing(int code) {
    switch (code) {
        case JWRN_NOT_SEQUENTIAL:   // unusual scan parameters of a sequential file
        case JWRN_ADOBE_XFORM:      // unknown Adobe transform: the usual one is assumed
        case JWRN_JFIF_MAJOR:       // a newer JFIF revision
        case JWRN_EXTRANEOUS_DATA:  // stray bytes before a marker: judged by where they are
        case JWRN_BOGUS_ICC:        // an unreadable colour profile: the picture is taken as sRGB
            return true;
        default:
            return false;
    }
}

// The file is handed to libjpeg in pieces of 4 KB, as its own file reader does. Whole, its fast
// Huffman path (taken while 512 bytes a block of the MCU are buffered) replaces a bad code
// silently; in pieces below that, the slow path warns of every bad code but its read-ahead
// swallows the stray bytes a desynchronised scan leaves before its marker. Measured on 1,440
// mutants of real photos, 4 KB pieces let the fewest damaged files load (1 of the 1,004 djpeg
// calls damaged, against 68 with 511-byte pieces and 28 whole) and refused no sound one.
constexpr std::size_t kPieceBytes = 4096;

constexpr J_COLOR_SPACE kRgb32Layout =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// A JPEG of one scan is decoded by several decoders at once, each over the same bytes: all but
// the last skip to their band (libjpeg-turbo then only Huffman-decodes the rows before it) and
// stop at its end; the last skips to the final band and reads on to the end marker, so it alone
// judges the whole file, exactly as a single decoder would. The rows come out identical to one
// decoder's (checked on every real photo at hand). The Huffman part is what cannot be shared:
// measured at 0.4 to 0.64 of a photo's decoding, 0.55 sizes the bands so that they end together.
constexpr double kHuffmanShare = 0.55;
// Two decoders at most: every decoder but the first Huffman-decodes the rows before its band
// again, and the last one the whole file, so more of them add processor time far faster than
// they take off the clock. Measured on an 8000 x 6000 photo filled to 1920 x 1080 on eight
// processors: 0.17 s and 0.46 s of processor time with four, 0.17 to 0.18 s and 0.28 s with two,
// 0.22 s on one processor alone.
constexpr int kMostBandDecoders = 2;
// Smaller pictures decode in a few milliseconds: not worth the decoders' set-up.
constexpr std::int64_t kBandedPixels = std::int64_t(1) << 20;

// Where each decoder's rows begin, the first at `first`, over rows [first, rows): band k's
// decoder also Huffman-decodes every row before its band, so the bands shrink toward the end.
// Starts fall on whole iMCU rows (`step` rows), which a skip passes over without decoding.
std::vector<int> bandStarts(int first, int rows, int decoders, int step) {
    std::vector<int> starts{first};
    const double span = rows - first;
    const double keep = 1.0 - kHuffmanShare;
    const double rowsOfFirst = span * kHuffmanShare / (1.0 - std::pow(keep, decoders));
    for (int k = 1; k < decoders; ++k) {
        const double before = rowsOfFirst * (1.0 - std::pow(keep, k)) / kHuffmanShare;
        const int start = (first + int(before)) / step * step;
        if (start > starts.back() + step && start < rows - step) starts.push_back(start);
    }
    return starts;
}

// A band of the picture for one of the decoders that read part of a file.
struct JpegBand {
    int from = 0;
    int to = 0;
    uchar* bits = nullptr;  // the picture's first row and the bytes between rows, or
    qsizetype stride = 0;
    PictureRowSink* sink = nullptr;  // where the rows go instead
    J_COLOR_SPACE colours = JCS_UNKNOWN;
    int scaleDenominator = 1;
    const std::atomic<bool>* cancel = nullptr;  // set when the picture is refused anyway
};

// Everything libjpeg touches lives here, built before the decoder's jump point and torn down
// after it, so that a jump out of libjpeg skips no C++ object's end.
class JpegSession {
  public:
    JpegSession(const QByteArray& data, const JpegDecodeOptions& options,
                const JpegBand* band = nullptr)
        : data_(data), options_(options), band_(band) {
        cinfo_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = &JpegSession::errorExit;
        errors_.manager.emit_message = &JpegSession::emitMessage;
        errors_.manager.output_message = [](j_common_ptr) {};
        errors_.session = this;
        jpeg_create_decompress(&cinfo_);
        source_.manager.init_source = [](j_decompress_ptr) {};
        source_.manager.fill_input_buffer = &JpegSession::nextPiece;
        source_.manager.skip_input_data = &JpegSession::skip;
        source_.manager.resync_to_restart = jpeg_resync_to_restart;
        source_.manager.term_source = [](j_decompress_ptr) {};
        source_.session = this;
        cinfo_.src = &source_.manager;
        givePiece();
        progress_.manager.progress_monitor = &JpegSession::progress;
        progress_.session = this;
        cinfo_.progress = &progress_.manager;
    }
    ~JpegSession() {
        joinBands();
        jpeg_destroy_decompress(&cinfo_);
    }
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;

    Result<JpegPicture> run() {
        const bool decoded = decode();
        // The other decoders are done before the picture is looked at or let go; a refused
        // picture's memory is mapped no further while they stop.
        cancelBands_ = !decoded;
        if (!decoded && memory_) memory_->stopPaging();
        joinBands();
        if (decoded && bandVerdict_ != Verdict::Whole) verdict_ = bandVerdict_;
        if (decoded && bandVerdict_ == Verdict::Whole) {
            if (!memory_)
                return Result<JpegPicture>::success(JpegPicture{
                    {}, orientation_, ColourVerdict::Srgb, declined_, SampleLayout::Rgb32, {}});
            QImage& image = memory_->image();
            // The profile's colours to sRGB where the samples lie; CMYK comes as its inks.
            const SampleLayout layout = cmyk_ ? SampleLayout::Cmyk8Inverted
                                        : cinfo_.jpeg_color_space == JCS_GRAYSCALE
                                            ? SampleLayout::Rgb32Grey
                                            : SampleLayout::Rgb32;
            if (options_.fileColours)
                return Result<JpegPicture>::success(JpegPicture{
                    std::move(image), orientation_, ColourVerdict::Srgb, false, layout, colour_});
            const ColourVerdict colour =
                convertToSrgb({image.constBits(), image.bytesPerLine(), layout}, colour_, image);
            JpegPicture picture{std::move(image), orientation_, colour, false, layout, {}};
            return Result<JpegPicture>::success(std::move(picture));
        }
        switch (verdict_) {
            case Verdict::CutShort:
                return Result<JpegPicture>::failure(reason::kIncomplete);
            case Verdict::TooManyScans:
                return Result<JpegPicture>::failure(
                    reason::tooManyScans(cinfo_.input_scan_number, kMaxJpegScans));
            case Verdict::Precision:
                return Result<JpegPicture>::failure(reason::jpegPrecision(precision_));
            case Verdict::TooLarge:
                return Result<JpegPicture>::failure(
                    tooLargeReason(cinfo_.image_width, cinfo_.image_height));
            case Verdict::OutOfMemory:
                return Result<JpegPicture>::failure(reason::outOfMemory(
                    QSize(int(cinfo_.output_width ? cinfo_.output_width : cinfo_.image_width),
                          int(cinfo_.output_height ? cinfo_.output_height : cinfo_.image_height))));
            case Verdict::Whole:
            case Verdict::Damaged:
                break;
        }
        return Result<JpegPicture>::failure(reason::kCorrupt);
    }

  private:
    template <typename Manager>
    using Hook = JpegHook<Manager, JpegSession>;
    static JpegSession* of(j_common_ptr cinfo) { return jpegSessionOf<JpegSession>(cinfo); }
    [[noreturn]] void stop(Verdict verdict) {
        verdict_ = verdict;
        std::longjmp(jump_, 1);
    }

    // Coefficients beyond the memory libjpeg was allowed ask for a backing store, which it has
    // none of: short of memory too.
    static void errorExit(j_common_ptr cinfo) {
        const int code = cinfo->err->msg_code;
        // libjpeg-turbo 2 built for 8 bits refuses a 12-bit frame by its precision alone.
        if (code == JERR_BAD_PRECISION && cinfo->err->msg_parm.i[0] == 12) {
            of(cinfo)->precision_ = 12;
            of(cinfo)->stop(Verdict::Precision);
        }
        of(cinfo)->stop(code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE
                            ? Verdict::OutOfMemory
                            : Verdict::Damaged);
    }
    // A warning of lost data ends the decode at once: the file is refused anyway, and going on
    // over a huge declared picture would cost its full memory and time. Stray bytes before the
    // first scan are padding some writers leave; once a scan has begun they mean the decoder
    // lost its place in the data (the last scan's end before the end marker included).
    static void emitMessage(j_common_ptr cinfo, int level) {
        if (level >= 0) return;
        const int code = cinfo->err->msg_code;
        JpegSession* session = of(cinfo);
        if (code == JWRN_BOGUS_ICC) session->colour_.unreadable = true;
        if (!losesNothing(code) || (code == JWRN_EXTRANEOUS_DATA && session->scanning_))
            session->stop(Verdict::Damaged);
    }
    // The next piece of the file; asking past its end means it ends before its end marker.
    void givePiece() {
        const std::size_t left = std::size_t(data_.size()) - given_;
        const std::size_t piece = std::min(left, kPieceBytes);
        source_.manager.next_input_byte =
            reinterpret_cast<const JOCTET*>(data_.constData()) + given_;
        source_.manager.bytes_in_buffer = piece;
        given_ += piece;
    }
    static boolean nextPiece(j_decompress_ptr cinfo) {
        JpegSession* session = of(j_common_ptr(cinfo));
        if (session->given_ >= std::size_t(session->data_.size())) session->stop(Verdict::CutShort);
        session->givePiece();
        return TRUE;
    }
    static void skip(j_decompress_ptr cinfo, long count) {
        if (count <= 0) return;
        JpegSession* session = of(j_common_ptr(cinfo));
        jpeg_source_mgr* source = cinfo->src;
        if (std::size_t(count) <= source->bytes_in_buffer) {
            source->next_input_byte += count;
            source->bytes_in_buffer -= std::size_t(count);
            return;
        }
        // Past this piece: the skip goes on from the end of the bytes given so far.
        const std::size_t beyond = std::size_t(count) - source->bytes_in_buffer;
        if (beyond > std::size_t(session->data_.size()) - session->given_)
            session->stop(Verdict::CutShort);
        session->given_ += beyond;
        session->givePiece();
    }
    static void progress(j_common_ptr cinfo) {
        if (cinfo->is_decompressor &&
            reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans)
            of(cinfo)->stop(Verdict::TooManyScans);
    }

    // The decode itself; false with the verdict when libjpeg stopped. No object with a
    // destructor is made in this frame: a stop jumps straight back to its start.
    bool decode() {
        if (setjmp(jump_)) return false;
        jpeg_save_markers(&cinfo_, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(&cinfo_, JPEG_APP0 + 2, 0xFFFF);  // the ICC profile's chunks
        jpeg_read_header(&cinfo_, TRUE);
        scanning_ = true;  // the header reading stops at the first scan
        if (!pictureSizeAllowed(cinfo_.image_width, cinfo_.image_height)) stop(Verdict::TooLarge);
        readExifMarkers();
        readProfile();
        const bool cmyk =
            cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK;
        cmyk_ = cmyk;
        // Rows for a sink only where they are the loaded picture's as decoded: no turn, no
        // colours to convert.
        if (options_.rows && (orientation_ != 1 || !describesSrgb(colour_) || cmyk)) {
            declined_ = true;
            return true;
        }
        cinfo_.out_color_space = cmyk ? JCS_CMYK : kRgb32Layout;
        const int denominator = options_.scaleDenominator;
        if (denominator == 2 || denominator == 4 || denominator == 8) {
            cinfo_.scale_num = 1;
            cinfo_.scale_denom = unsigned(denominator);
        }
        holdToCeiling();
        jpeg_start_decompress(&cinfo_);
        if (cinfo_.output_components != 4) stop(Verdict::Damaged);
        const std::size_t rowBytes = std::size_t(cinfo_.output_width) * 4;
        const int batch = std::max(1, cinfo_.rec_outbuf_height);
        if (!takeRows(rowBytes, batch)) stop(Verdict::OutOfMemory);
        // The first rows come before the picture's memory: a header declaring a huge picture
        // over a few bytes of data costs nothing.
        const JDIMENSION first = jpeg_read_scanlines(&cinfo_, rows_.data(), JDIMENSION(batch));
        planBands(int(first));
        if (options_.rows) {
            // Rows to the sink, each batch from the row buffer; with decoders for the bands
            // before it, this one skips to the last band.
            const QSize size(int(cinfo_.output_width), int(cinfo_.output_height));
            if (!options_.rows->begin(size, int(bandStarts_.size()))) stop(Verdict::OutOfMemory);
            needed_ = options_.rows->neededRows();
            toSink(0, int(first));
            const int own = startBands();
            // Rows before those needed are skipped from an iMCU row's start, as a band's are:
            // the rows after come out as a full decode makes them. The last row is always
            // read: a skip to the very end would take the end marker as reached unread.
            const int last = int(cinfo_.output_height) - 1;
            const int from = std::min(std::max(own, wholeRowsBefore(needed_.first)), last);
            if (from > int(first)) jpeg_skip_scanlines(&cinfo_, JDIMENSION(from) - first);
            while (cinfo_.output_scanline < cinfo_.output_height) {
                const int at = int(cinfo_.output_scanline);
                if (at >= needed_.second && at < last) {
                    jpeg_skip_scanlines(&cinfo_, JDIMENSION(last - at));
                    continue;
                }
                const JDIMENSION got =
                    jpeg_read_scanlines(&cinfo_, rows_.data(), JDIMENSION(batch));
                toSink(at, int(got));
            }
            jpeg_finish_decompress(&cinfo_);
            return true;
        }
        if (!takePicture()) stop(Verdict::OutOfMemory);
        deliver(0, int(first));
        // With decoders for the bands before it, this one skips to the last band.
        const int own = startBands();
        if (own > int(first)) jpeg_skip_scanlines(&cinfo_, JDIMENSION(own) - first);
        // CMYK has four bytes a pixel too: every row is decoded straight into the picture.
        while (cinfo_.output_scanline < cinfo_.output_height) {
            pointRowsAtPicture(int(cinfo_.output_scanline), batch);
            jpeg_read_scanlines(&cinfo_, rows_.data(), JDIMENSION(batch));
            memory_->rowsWritten(int(cinfo_.output_scanline));
        }
        jpeg_finish_decompress(&cinfo_);
        return true;
    }

    // The picture (and its turned copy, made once the decoder is gone) within the load's
    // ceiling, before any of it is taken; libjpeg's own buffers, a file of several scans' whole
    // coefficients among them, within what is left, or it stops short of memory.
    void holdToCeiling() {
        const std::int64_t ceiling = options_.memoryCeiling;
        if (ceiling <= 0) return;
        jpeg_calc_output_dimensions(&cinfo_);
        const std::int64_t pixels = std::int64_t(cinfo_.output_width) * cinfo_.output_height;
        const std::int64_t picture = options_.rows ? 0 : pixels * 4;
        if (picture * (orientation_ != 1 ? 2 : 1) > ceiling) stop(Verdict::OutOfMemory);
        // Never 0: that is libjpeg's "no limit".
        cinfo_.mem->max_memory_to_use = long(std::max<std::int64_t>(1, ceiling - picture));
    }

    // One band's rows of a file another decoder judges: a stop here ends this band only, its
    // verdict kept for the judging decoder's caller.
    bool decodeBand() {
        // A band begun after the picture was refused is not decoded at all.
        if (band_->cancel->load(std::memory_order_relaxed)) return true;
        if (setjmp(jump_)) return false;
        jpeg_read_header(&cinfo_, TRUE);
        scanning_ = true;
        cinfo_.out_color_space = band_->colours;
        if (band_->scaleDenominator != 1) {
            cinfo_.scale_num = 1;
            cinfo_.scale_denom = unsigned(band_->scaleDenominator);
        }
        jpeg_start_decompress(&cinfo_);
        if (band_->from >= band_->to) {  // none of its rows needed
            jpeg_abort_decompress(&cinfo_);
            return true;
        }
        jpeg_skip_scanlines(&cinfo_, JDIMENSION(band_->from));
        const int batch = std::max(1, cinfo_.rec_outbuf_height);
        const bool toSink = band_->sink != nullptr;
        if (!(toSink ? takeRows(std::size_t(cinfo_.output_width) * 4, batch)
                     : takeRowPointers(batch)))
            stop(Verdict::OutOfMemory);
        while (int(cinfo_.output_scanline) < band_->to &&
               !band_->cancel->load(std::memory_order_relaxed)) {
            const int at = int(cinfo_.output_scanline);
            const int count = std::min(batch, band_->to - at);
            if (!toSink)
                for (int i = 0; i < count; ++i)
                    rows_[std::size_t(i)] = band_->bits + band_->stride * (at + i);
            const JDIMENSION got = jpeg_read_scanlines(&cinfo_, rows_.data(), JDIMENSION(count));
            if (toSink)
                band_->sink->rows(at, reinterpret_cast<const QRgb* const*>(rows_.data()), int(got));
        }
        jpeg_abort_decompress(&cinfo_);
        return true;
    }

    // Where the decoders' bands of rows [first, height) begin, for a file of one scan as the
    // threads allow: just `first` when this decoder decodes every row itself. Kept in the
    // session, as decode()'s frame holds nothing with a destructor.
    void planBands(int first) {
        const int height = int(cinfo_.output_height);
        const int threads = options_.threads > 0 ? options_.threads : bandThreads();
        const std::int64_t pixels = std::int64_t(cinfo_.output_width) * height;
        if (jpeg_has_multiple_scans(&cinfo_) || threads < 2 || pixels < kBandedPixels) {
            bandStarts_ = {first};
            return;
        }
        const int step = cinfo_.max_v_samp_factor * cinfo_.min_DCT_scaled_size;
        bandStarts_ =
            bandStarts(first, height, std::min(threads, kMostBandDecoders), std::max(1, step));
    }

    // Starts a decoder for each band but the last, into the picture or to the sink; returns
    // the row where this decoder's own rows begin.
    int startBands() {
        const std::vector<int>& starts = bandStarts_;
        if (starts.size() < 2) return starts.front();
        uchar* bits = nullptr;
        qsizetype stride = 0;
        if (!options_.rows) {
            memory_->rowsWritten(INT_MAX);  // every band is written at once
            QImage& image = memory_->image();
            bits = image.bits();  // made writable once, before any decoder writes
            stride = image.bytesPerLine();
        }
        bands_.resize(starts.size() - 1);
        for (std::size_t k = 0; k + 1 < starts.size(); ++k)
            bands_[k] = JpegBand{std::max(starts[k], wholeRowsBefore(needed_.first)),
                                 std::min(starts[k + 1], needed_.second),
                                 bits,
                                 stride,
                                 options_.rows,
                                 cinfo_.out_color_space,
                                 options_.scaleDenominator,
                                 &cancelBands_};
        bandVerdicts_.assign(bands_.size(), Verdict::Whole);
        // On the kept threads; a band no thread took is decoded here once this one's is done.
        bandTasks_.emplace(int(bands_.size()), [this](int k) {
            JpegSession part(data_, {}, &bands_[std::size_t(k)]);
            if (!part.decodeBand()) bandVerdicts_[std::size_t(k)] = part.verdict_;
        });
        return starts.back();
    }

    void joinBands() {
        if (!bandTasks_) return;
        bandTasks_->wait();
        bandTasks_.reset();
        for (const Verdict verdict : bandVerdicts_)
            if (verdict != Verdict::Whole && bandVerdict_ == Verdict::Whole) bandVerdict_ = verdict;
    }

    // The start of the iMCU row that holds `row`: where a skip may end.
    int wholeRowsBefore(int row) const {
        const int step = std::max(1, cinfo_.max_v_samp_factor * cinfo_.min_DCT_scaled_size);
        return std::max(0, row) / step * step;
    }

    bool takeRowPointers(int count) {
        try {
            rows_.assign(std::size_t(count), nullptr);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    bool takeRows(std::size_t rowBytes, int count) {
        try {
            rowMemory_.assign(rowBytes * std::size_t(count), 0);
            rows_.assign(std::size_t(count), nullptr);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int i = 0; i < count; ++i)
            rows_[std::size_t(i)] = &rowMemory_[rowBytes * std::size_t(i)];
        return true;
    }
    bool takePicture() {
        // Paged just ahead of the rows: damaged data that stops the decoding early has had
        // little of the picture mapped for it.
        memory_.emplace(QSize(int(cinfo_.output_width), int(cinfo_.output_height)),
                        QImage::Format_RGB32, PictureMemory::Paging::BehindTheRows);
        return memory_->ok();
    }
    void pointRowsAtPicture(int at, int count) {
        QImage& image = memory_->image();
        for (int i = 0; i < count; ++i)
            rows_[std::size_t(i)] = image.scanLine(std::min(at + i, image.height() - 1));
    }
    // Rows decoded into the row buffer, written to the picture from row `at` on.
    void deliver(int at, int count) {
        QImage& image = memory_->image();
        for (int i = 0; i < count; ++i) {
            const JSAMPLE* in = rows_[std::size_t(i)];
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(at + i));
            std::memcpy(out, in, std::size_t(image.width()) * 4);
        }
    }
    // The ICC profile, its chunks put in order by libjpeg; a broken set of chunks warns
    // (JWRN_BOGUS_ICC) and is marked unreadable by emitMessage.
    void readProfile() {
        JOCTET* profile = nullptr;
        unsigned int length = 0;
        if (!jpeg_read_icc_profile(&cinfo_, &profile, &length) || !profile) return;
        colour_.icc = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length));
        std::free(profile);
    }
    // Decoded rows in the row buffer, RGB32 already (CMYK is never streamed), to the sink.
    void toSink(int at, int count) {
        options_.rows->rows(at, reinterpret_cast<const QRgb* const*>(rows_.data()), count);
    }
    // The first turn an EXIF block names, and EXIF's mark of Adobe RGB (which only counts
    // when no ICC profile is found beside it).
    void readExifMarkers() {
        for (jpeg_saved_marker_ptr marker = cinfo_.marker_list; marker; marker = marker->next) {
            if (marker->marker != JPEG_APP0 + 1) continue;
            const ExifFacts facts = readExif(marker->data, marker->data_length);
            if (orientation_ == 1) orientation_ = facts.orientation;
            if (facts.adobeRgb) colour_.exifAdobeRgb = true;
        }
    }

    const QByteArray& data_;
    const JpegDecodeOptions options_;
    const JpegBand* band_;  // only the rows of this band, when given
    // The decoders of the bands before this one's, and what stopped each.
    std::vector<int> bandStarts_;
    std::pair<int, int> needed_{0, INT_MAX};  // the sink's rows, where there is one
    std::vector<JpegBand> bands_;
    std::optional<BandTasks> bandTasks_;
    std::vector<Verdict> bandVerdicts_;
    Verdict bandVerdict_ = Verdict::Whole;
    std::atomic<bool> cancelBands_{false};
    jpeg_decompress_struct cinfo_{};
    Hook<jpeg_error_mgr> errors_;
    Hook<jpeg_source_mgr> source_;
    Hook<jpeg_progress_mgr> progress_;
    std::jmp_buf jump_{};
    Verdict verdict_ = Verdict::Whole;
    int precision_ = 8;
    std::size_t given_ = 0;  // bytes of the file handed to libjpeg so far
    bool scanning_ = false;
    int orientation_ = 1;
    bool cmyk_ = false;
    ColourDescription colour_;
    bool declined_ = false;
    std::vector<JSAMPLE> rowMemory_;
    std::vector<JSAMPROW> rows_;
    std::optional<PictureMemory> memory_;
};

}  // namespace

Result<JpegPicture> decodeJpeg(const QByteArray& data, const JpegDecodeOptions& options) {
    JpegSession session(data, options);
    return session.run();
}

}  // namespace ordelux
