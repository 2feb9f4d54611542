// BMP: a header that is truly a BMP header, the declared size, whole pixel data, the decode and
// the widening of 16-bit colours.
#include "imageio/formats/bmp_format.h"

#include <array>
#include <bit>
#include <cstdlib>

#include "imageio/decoders/qt_decoder.h"
#include "imageio/formats/picture_structure.h"
#include "imageio/picture_limits.h"

namespace ordelux {

namespace {

constexpr qsizetype kInfoAt = 14;  // the header after the 14-byte file header

struct BmpHeader {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows top down
    int planes = 0;
    int bits = 0;
    std::uint32_t compression = 0;
    bool complete = false;  // the file holds all of the fields above
};

BmpHeader readHeader(const QByteArray& d) {
    BmpHeader h;
    if (d.size() < kInfoAt + 4) return h;
    h.headerSize = le32(d, kInfoAt);
    if (h.headerSize == 12) {
        if (d.size() < 26) return h;
        h.width = le16(d, 18);
        h.height = std::int16_t(le16(d, 20));
        h.planes = int(le16(d, 22));
        h.bits = int(le16(d, 24));
    } else {
        if (d.size() < 34) return h;
        h.width = std::int32_t(le32(d, 18));
        h.height = std::int32_t(le32(d, 22));
        h.planes = int(le16(d, 26));
        h.bits = int(le16(d, 28));
        h.compression = le32(d, 30);
    }
    h.complete = true;
    return h;
}

bool knownHeaderSize(std::uint32_t size) {
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
           size == 124;
}

bool validDepthAndCompression(int bits, std::uint32_t compression) {
    switch (compression) {
        case 0:  // uncompressed
            return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
        case 1:
            return bits == 8;  // RLE8
        case 2:
            return bits == 4;  // RLE4
        case 3:
        case 6:
            return bits == 16 || bits == 32;  // bit fields
        default:
            return false;  // embedded JPEG or PNG, which Qt does not read
    }
}

// Whether an RLE-compressed BMP reaches its end-of-bitmap mark inside the file.
bool rleComplete(const QByteArray& d, qsizetype p, bool fourBit) {
    while (p + 1 < d.size()) {
        const int count = std::uint8_t(d[p]);
        const int code = std::uint8_t(d[p + 1]);
        p += 2;
        if (count != 0) continue;    // a run of one colour
        if (code == 1) return true;  // end of bitmap
        if (code == 0) continue;     // end of line
        if (code == 2) {             // delta
            p += 2;
            continue;
        }
        const qsizetype bytes = fourBit ? (code + 1) / 2 : code;  // absolute run, word aligned
        p += bytes + (bytes & 1);
    }
    return false;
}

// Whether the bytes after "BM" form a BMP header: a known header size, one plane, a valid bit
// depth and compression. A file cut inside the header counts as one, to be called cut short.
bool detectBmp(const QByteArray& d) {
    if (!d.startsWith("BM") || d.size() < kInfoAt + 4 || !knownHeaderSize(le32(d, kInfoAt)))
        return false;
    const BmpHeader h = readHeader(d);
    return !h.complete || (h.planes == 1 && validDepthAndCompression(h.bits, h.compression));
}

DeclaredPicture examineBmp(const BmpHeader& h, const QByteArray& d) {
    DeclaredPicture declared;
    if (!h.complete || d.size() < kInfoAt + qsizetype(h.headerSize)) {
        declared.completeness = Completeness::CutShort;
        return declared;
    }
    declared.width = h.width;
    declared.height = std::abs(h.height);
    if (h.width <= 0 || h.height == 0) {
        declared.completeness = Completeness::Damaged;
        return declared;
    }
    // Beyond the limits the size alone refuses it; within them no product below can overflow.
    if (!pictureSizeAllowed(declared.width, declared.height)) return declared;
    const std::int64_t pixelsAt = le32(d, 10);
    if (h.compression == 1 || h.compression == 2) {
        if (!rleComplete(d, pixelsAt, h.compression == 2))
            declared.completeness = Completeness::CutShort;
        return declared;
    }
    const std::int64_t rowBytes = (h.width * h.bits + 31) / 32 * 4;
    if (pixelsAt + rowBytes * declared.height > d.size())
        declared.completeness = Completeness::CutShort;
    return declared;
}

// Qt widens the 5 and 6 bits of a 16-bit BMP's channels by shifting, so white comes out grey
// (F8F8F8): this stretches them over the full 0-255 range. Other BMPs are left as they are.
void widenShortChannels(const BmpHeader& h, const QByteArray& d, QImage& decoded) {
    if (!h.complete || h.bits != 16) return;
    std::array<std::uint32_t, 3> masks{0x7C00, 0x03E0, 0x001F};  // 5-5-5 without bit fields
    if (h.compression == 3 || h.compression == 6) {
        if (d.size() < 66) return;
        masks = {le32(d, 54), le32(d, 58), le32(d, 62)};
    }
    // Qt gives a channel of n bits as its value shifted up by 8 - n: map each such value onto
    // the full range.
    std::array<std::array<std::uint8_t, 256>, 3> widen{};
    bool any = false;
    for (std::size_t c = 0; c < 3; ++c) {
        const int bits = std::popcount(masks[c] & 0xFFFFu);
        for (int v = 0; v < 256; ++v) widen[c][std::size_t(v)] = std::uint8_t(v);
        if (bits < 1 || bits > 7) continue;
        any = true;
        const int top = (1 << bits) - 1;
        for (int v = 0; v < 256; ++v)
            widen[c][std::size_t(v)] = std::uint8_t(((v >> (8 - bits)) * 255 + top / 2) / top);
    }
    if (!any || decoded.depth() != 32) return;
    for (int y = 0; y < decoded.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(decoded.scanLine(y));
        for (int x = 0; x < decoded.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(widen[0][qRed(p)], widen[1][qGreen(p)], widen[2][qBlue(p)], qAlpha(p));
        }
    }
}

// The header alone: a picture decoded at four bytes a pixel and made opaque in place.
void readBmpHeader(QIODevice&, const QByteArray& start, PictureHeader& header) {
    header.loadBytesPerPixel = 4;
    const BmpHeader h = readHeader(start);
    if (h.complete && h.width > 0 && h.height != 0)
        header.size = QSize(int(std::min<std::int64_t>(h.width, INT32_MAX)),
                            int(std::min<std::int64_t>(std::abs(h.height), INT32_MAX)));
}

// The header is read once: the structure walk and the widening both judge by it.
Result<QImage> loadBmp(const QByteArray& data, const PictureLoadOptions&) {
    const BmpHeader h = readHeader(data);
    const DeclaredPicture declared = examineBmp(h, data);
    if (const Failure refusal = refusalOf(declared); refusal.failed())
        return Result<QImage>::failure(refusal);
    Result<QImage> decoded =
        decodeWithQt("bmp", data, QSize(int(declared.width), int(declared.height)));
    if (decoded.ok()) widenShortChannels(h, data, decoded.value);
    return decoded;
}

}  // namespace

const FormatHandler kBmpHandler{PictureFormat::Bmp, detectBmp, readBmpHeader, loadBmp};

}  // namespace ordelux
