// JPEG files over libjpeg-turbo's compressor, the same bytes as Qt's plugin writes: the RGB32
// rows handed over as they lie, no plugin loaded.
#include "imageio/encoders/jpeg_encoder.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <QColorSpace>
#include <QtGlobal>
#include <algorithm>
#include <csetjmp>
#include <new>
#include <vector>

#include "imageio/encoders/qt_image_writer.h"
#include "imageio/jpeg_hook.h"
#include "imageio/picture_errors.h"

namespace ordelux {

namespace {

// Qt's 0xAARRGGBB words as they lie in memory; libjpeg-turbo ignores the X byte.
constexpr J_COLOR_SPACE kRgb32Layout =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// What Qt's plugin writes when it is given no quality.
constexpr int kQtDefaultQuality = 75;

// Bytes gathered before each write to the device; the file's bytes do not depend on it.
constexpr std::size_t kBufferBytes = std::size_t(64) << 10;
// Rows handed to libjpeg at a time: a few MCU rows' worth.
constexpr int kRowsPerCall = 32;

// The JFIF density Qt's plugin writes: dots per inch, or per centimetre where that is nearer
// the resolution (3780 dots per metre is 96 dots per inch).
void setDensity(jpeg_compress_struct& cinfo, int dotsPerMeterX, int dotsPerMeterY) {
    const qreal inchX = dotsPerMeterX * 2.54 / 100.;
    const qreal inchY = dotsPerMeterY * 2.54 / 100.;
    const qreal cmX = dotsPerMeterX / 100.;
    const qreal cmY = dotsPerMeterY / 100.;
    const qreal offInch = qAbs(inchX - qRound(inchX)) + qAbs(inchY - qRound(inchY));
    const qreal offCm = (qAbs(cmX - qRound(cmX)) + qAbs(cmY - qRound(cmY))) * 2.54;
    if (offInch < offCm) {
        cinfo.density_unit = 1;
        cinfo.X_density = UINT16(qRound(inchX));
        cinfo.Y_density = UINT16(qRound(inchY));
    } else {
        cinfo.density_unit = 2;
        cinfo.X_density = UINT16((dotsPerMeterX + 50) / 100);
        cinfo.Y_density = UINT16((dotsPerMeterY + 50) / 100);
    }
}

enum class Stop { None, Refused, OutOfMemory, Other };

// Everything libjpeg touches lives here, built before the jump point and torn down after it,
// so that a jump out of libjpeg skips no C++ object's end.
class JpegCompressSession {
  public:
    explicit JpegCompressSession(QIODevice& device) : device_(device) {
        cinfo_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = &JpegCompressSession::errorExit;
        errors_.manager.output_message = [](j_common_ptr) {};
        errors_.session = this;
        jpeg_create_compress(&cinfo_);
        destination_.manager.init_destination = &JpegCompressSession::startBuffer;
        destination_.manager.empty_output_buffer = &JpegCompressSession::emptyBuffer;
        destination_.manager.term_destination = &JpegCompressSession::finishBuffer;
        destination_.session = this;
        cinfo_.dest = &destination_.manager;
    }
    ~JpegCompressSession() { jpeg_destroy_compress(&cinfo_); }
    JpegCompressSession(const JpegCompressSession&) = delete;
    JpegCompressSession& operator=(const JpegCompressSession&) = delete;

    Failure run(const QImage& picture, int quality, int dotsPerMeterX, int dotsPerMeterY) {
        try {
            buffer_.resize(kBufferBytes);
            rows_.resize(std::size_t(std::min(kRowsPerCall, picture.height())));
        } catch (const std::bad_alloc&) {
            return SaveError::NoMemory;
        }
        if (compress(picture, quality, dotsPerMeterX, dotsPerMeterY)) return {};
        switch (stop_) {
            case Stop::Refused:
                return SaveError::Io;  // the device keeps the reason; the writer asks it
            case Stop::OutOfMemory:
                return SaveError::NoMemory;
            case Stop::None:
            case Stop::Other:
                break;
        }
        Failure failure(SaveError::Encoder);
        failure.detail = QString::fromLatin1(message_);
        return failure;
    }

  private:
    template <typename Manager>
    using Hook = JpegHook<Manager, JpegCompressSession>;
    static JpegCompressSession* of(j_common_ptr cinfo) {
        return jpegSessionOf<JpegCompressSession>(cinfo);
    }
    [[noreturn]] void stop(Stop why) {
        stop_ = why;
        std::longjmp(jump_, 1);
    }
    static void errorExit(j_common_ptr cinfo) {
        JpegCompressSession* session = of(cinfo);
        (*cinfo->err->format_message)(cinfo, session->message_);
        const int code = cinfo->err->msg_code;
        session->stop(code == JERR_OUT_OF_MEMORY ? Stop::OutOfMemory : Stop::Other);
    }

    static void startBuffer(j_compress_ptr cinfo) {
        JpegCompressSession* session = of(j_common_ptr(cinfo));
        cinfo->dest->next_output_byte = session->buffer_.data();
        cinfo->dest->free_in_buffer = session->buffer_.size();
    }
    // libjpeg's "buffer full" means the whole buffer, whatever free_in_buffer says.
    static boolean emptyBuffer(j_compress_ptr cinfo) {
        JpegCompressSession* session = of(j_common_ptr(cinfo));
        session->put(session->buffer_.size());
        startBuffer(cinfo);
        return TRUE;
    }
    static void finishBuffer(j_compress_ptr cinfo) {
        JpegCompressSession* session = of(j_common_ptr(cinfo));
        session->put(session->buffer_.size() - cinfo->dest->free_in_buffer);
    }
    void put(std::size_t bytes) {
        if (bytes == 0) return;
        const auto* data = reinterpret_cast<const char*>(buffer_.data());
        if (device_.write(data, qint64(bytes)) != qint64(bytes)) stop(Stop::Refused);
    }

    // The compression itself; false with stop_ set when libjpeg stopped. No object with a
    // destructor is made in this frame: a stop jumps straight back to its start.
    bool compress(const QImage& picture, int quality, int dotsPerMeterX, int dotsPerMeterY) {
        if (setjmp(jump_)) return false;
        cinfo_.image_width = JDIMENSION(picture.width());
        cinfo_.image_height = JDIMENSION(picture.height());
        cinfo_.input_components = 4;
        cinfo_.in_color_space = kRgb32Layout;
        // YCbCr at 2x2 chroma, the standard tables, no Huffman optimisation, one scan: what
        // Qt's plugin asks for unless told otherwise.
        jpeg_set_defaults(&cinfo_);
        setDensity(cinfo_, dotsPerMeterX, dotsPerMeterY);
        jpeg_set_quality(&cinfo_, quality, TRUE);
        jpeg_start_compress(&cinfo_, TRUE);
        const int height = picture.height();
        while (int(cinfo_.next_scanline) < height) {
            const int at = int(cinfo_.next_scanline);
            const int count = std::min(int(rows_.size()), height - at);
            // libjpeg reads the rows and never writes them.
            for (int i = 0; i < count; ++i)
                rows_[std::size_t(i)] = const_cast<JSAMPROW>(picture.constScanLine(at + i));
            jpeg_write_scanlines(&cinfo_, rows_.data(), JDIMENSION(count));
        }
        jpeg_finish_compress(&cinfo_);
        return true;
    }

    QIODevice& device_;
    jpeg_compress_struct cinfo_{};
    Hook<jpeg_error_mgr> errors_;
    Hook<jpeg_destination_mgr> destination_;
    std::jmp_buf jump_{};
    Stop stop_ = Stop::None;
    char message_[JMSG_LENGTH_MAX] = {};
    std::vector<JOCTET> buffer_;
    std::vector<JSAMPROW> rows_;
};

// Pictures Qt's plugin writes in a way of its own: another layout (grey pictures as one
// component), or with comments from the picture's text and its colour profile. None of the
// program's wallpapers is one of them; such a picture is still written as Qt writes it.
bool writtenOnlyByQt(const QImage& picture) {
    switch (picture.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            break;  // Qt's plugin takes the three colour bytes of each word as they are
        default:
            return true;
    }
    return !picture.textKeys().isEmpty() || picture.colorSpace().isValid();
}

}  // namespace

Failure encodeJpeg(const QImage& opaque, QIODevice& device, const EncodeSettings& settings) {
    if (opaque.isNull() || writtenOnlyByQt(opaque))
        return encodeWithQtWriter(opaque, device, "jpeg", settings);
    const int quality = settings.quality >= 0 ? std::min(settings.quality, 100) : kQtDefaultQuality;
    const bool own = settings.dotsPerMeter <= 0;
    JpegCompressSession session(device);
    return session.run(opaque, quality, own ? opaque.dotsPerMeterX() : settings.dotsPerMeter,
                       own ? opaque.dotsPerMeterY() : settings.dotsPerMeter);
}

}  // namespace ordelux
