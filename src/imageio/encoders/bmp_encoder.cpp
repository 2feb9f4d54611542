// 24-bit BMP files: a header, then the rows from the bottom up, converted in pieces as they go.
#include "imageio/encoders/bmp_encoder.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imageio/byte_order.h"
#include "imageio/picture_errors.h"

namespace ordelux {

namespace {

// One row of RGB32 pixels as the BMP's B, G, R bytes (a pixel is B, G, R, A in memory).
void packRowBytes(const QRgb* from, uchar* out, int x, int width) {
    for (out += 3 * qsizetype(x); x < width; ++x, out += 3) {
        out[0] = uchar(qBlue(from[x]));
        out[1] = uchar(qGreen(from[x]));
        out[2] = uchar(qRed(from[x]));
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Four pixels at a time with one byte shuffle: a sixth of the instructions of the bytes one by
// one, on the 2 million pixels of every wallpaper. Each store writes 16 bytes of which 12 are
// the pixels; the 4 beyond are written again by the next four, so the last stores stop 6 pixels
// before the end and the rest goes byte by byte.
__attribute__((target("ssse3"))) void packRowShuffled(const QRgb* from, uchar* out, int width) {
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + 3 * qsizetype(x)),
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)), order));
    packRowBytes(from, out, x, width);
}
#endif

void packRow(const QRgb* from, uchar* out, int width) {
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixels copied as their bytes");
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) return packRowShuffled(from, out, width);
#endif
    packRowBytes(from, out, 0, width);
}

}  // namespace

qint64 bmpFileBytes(int width, int height) {
    return 54 + (qint64(width) * 24 + 31) / 32 * 4 * height;
}

bool fitsInBmp(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // Qt's writer and the file header hold the file size in a signed 32-bit field.
    return bmpFileBytes(width, height) <= qint64(INT32_MAX);
}

namespace {

// The header, then the rows from the bottom up, each packed by `packRowAt(row, out)` (a row of
// `rowBytes`, its padding included). The whole file is never held in memory: a piece of 128 KB
// stays in the processor's cache on its way to the file and is taken from the heap, not from
// fresh pages the kernel must clear; the syscalls cost less than that.
template <typename PackRowAt>
Failure writeBmp(int width, int height, int dotsPerMeter, QIODevice& device,
                 PackRowAt packRowAt) {
    const qsizetype rowBytes = (qsizetype(width) * 24 + 31) / 32 * 4;
    char header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    putLe32(header + 2, std::uint32_t(bmpFileBytes(width, height)));
    putLe32(header + 10, 54);  // where the pixels start
    putLe32(header + 14, 40);  // BITMAPINFOHEADER
    putLe32(header + 18, std::uint32_t(width));
    putLe32(header + 22, std::uint32_t(height));  // positive: bottom-up rows
    putLe16(header + 26, 1);                      // planes
    putLe16(header + 28, 24);                     // bits per pixel; no compression
    putLe32(header + 34, std::uint32_t(rowBytes * height));
    putLe32(header + 38, std::uint32_t(dotsPerMeter));
    putLe32(header + 42, std::uint32_t(dotsPerMeter));
    if (device.write(header, sizeof header) != qint64(sizeof header)) return SaveError::Io;

    constexpr qsizetype kPieceBytes = qsizetype(128) << 10;
    const int rowsPerPiece = int(std::max<qsizetype>(1, kPieceBytes / rowBytes));
    QByteArray piece(rowBytes * std::min(rowsPerPiece, height), Qt::Uninitialized);
    for (int row = height - 1; row >= 0;) {
        char* to = piece.data();
        const int rows = std::min(rowsPerPiece, row + 1);
        for (int i = 0; i < rows; ++i, --row, to += rowBytes)
            packRowAt(row, reinterpret_cast<uchar*>(to), rowBytes);
        const qint64 bytes = qint64(rows) * rowBytes;
        if (device.write(piece.constData(), bytes) != qint64(bytes)) return SaveError::Io;
    }
    return {};
}

int dotsPerMeterOf(const EncodeSettings& settings, const QImage& picture) {
    return settings.dotsPerMeter > 0 ? settings.dotsPerMeter : picture.dotsPerMeterX();
}

}  // namespace

Failure encodeBmp(const QImage& opaque, QIODevice& device, const EncodeSettings& settings) {
    const int width = opaque.width();
    return writeBmp(width, opaque.height(), dotsPerMeterOf(settings, opaque), device,
                    [&](int row, uchar* out, qsizetype rowBytes) {
                        packRow(reinterpret_cast<const QRgb*>(opaque.constScanLine(row)), out,
                                width);
                        std::memset(out + 3 * qsizetype(width), 0,
                                    std::size_t(rowBytes - 3 * qsizetype(width)));
                    });
}

Failure encodeBmpOnColour(const PictureOnColour& framed, QIODevice& device,
                          const EncodeSettings& settings) {
    if (!liesInsideFrame(framed)) return SaveError::Encoder;
    const int width = framed.frame.width();
    const int height = framed.frame.height();
    const qsizetype rowBytes = (qsizetype(width) * 24 + 31) / 32 * 4;
    // A row of the colour alone, packed once: the rows above and below the picture and the
    // sides of the rows it lies in are copies of it.
    QByteArray colourRow(rowBytes, '\0');
    {
        const QRgb colour = framed.colour;
        auto* out = reinterpret_cast<uchar*>(colourRow.data());
        for (int x = 0; x < width; ++x, out += 3) {
            out[0] = uchar(qBlue(colour));
            out[1] = uchar(qGreen(colour));
            out[2] = uchar(qRed(colour));
        }
    }
    const QImage& picture = framed.picture;
    const int top = picture.isNull() ? height : framed.at.y();
    const int bottom = picture.isNull() ? height : top + picture.height();  // past its last row
    const qsizetype left = 3 * qsizetype(framed.at.x());
    return writeBmp(width, height, dotsPerMeterOf(settings, picture), device,
                    [&](int row, uchar* out, qsizetype) {
                        std::memcpy(out, colourRow.constData(), std::size_t(rowBytes));
                        if (row < top || row >= bottom) return;
                        packRow(reinterpret_cast<const QRgb*>(picture.constScanLine(row - top)),
                                out + left, picture.width());
                    });
}

}  // namespace ordelux
