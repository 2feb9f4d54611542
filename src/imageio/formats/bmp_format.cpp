// BMP: a header that is truly a BMP header (every size from OS/2's to the 124-byte one), the
// declared size, pixel data that is all there and stays inside the picture, and the decode by
// our own decoder (embedded JPEG and PNG by theirs).
#include "imageio/formats/bmp_format.h"

#include <QBuffer>
#include <cstdlib>

#include "imageio/decoders/bmp_decoder.h"
#include "imageio/formats/jpeg_format.h"
#include "imageio/formats/png_format.h"
#include "imageio/formats/picture_structure.h"
#include "imageio/picture_limits.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

constexpr qsizetype kInfoAt = 14;  // the header after the 14-byte file header
constexpr qsizetype kMasksAt = kInfoAt + 40;

enum Compression : std::uint32_t {
    kPlain = 0,
    kRunLength8 = 1,
    kRunLength4 = 2,
    kBitFields = 3,  // OS/2: Huffman, which is not read
    kJpeg = 4,       // with 24 bits a pixel: OS/2's 24-bit run lengths
    kPng = 5,
    kAlphaBitFields = 6,
};

struct BmpHeader {
    std::uint32_t fileSize = 0;  // as the file header declares it; 0 when not given
    std::uint32_t pixelsAt = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows top down
    int planes = 0;
    int bits = 0;
    std::uint32_t compression = kPlain;
    std::uint32_t imageBytes = 0;
    std::uint32_t coloursUsed = 0;
    bool complete = false;  // the file holds the whole header
    // OS/2's headers: 12 bytes (1.x, three-byte palette entries) or 16 to 64 bytes (2.x).
    bool core() const { return headerSize == 12; }
    bool os2() const { return core() || headerSize == 16 || headerSize == 64; }
};

bool knownHeaderSize(std::uint32_t size) {
    return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 ||
           size == 108 || size == 124;
}

// The fields the header holds; those of a shorter header keep their defaults.
BmpHeader readHeader(const QByteArray& d) {
    BmpHeader h;
    if (d.size() < kInfoAt + 4) return h;
    h.fileSize = le32(d, 2);
    h.pixelsAt = le32(d, 10);
    h.headerSize = le32(d, kInfoAt);
    if (h.core()) {
        if (d.size() < kInfoAt + 12) return h;
        h.width = le16(d, 18);
        h.height = std::int16_t(le16(d, 20));
        h.planes = int(le16(d, 22));
        h.bits = int(le16(d, 24));
    } else {
        if (d.size() < kInfoAt + std::min<qsizetype>(h.headerSize, 40)) return h;
        h.width = std::int32_t(le32(d, 18));
        h.height = std::int32_t(le32(d, 22));
        h.planes = int(le16(d, 26));
        h.bits = int(le16(d, 28));
        if (h.headerSize >= 40) {
            h.compression = le32(d, 30);
            h.imageBytes = le32(d, 34);
            h.coloursUsed = le32(d, 46);
        }
    }
    h.complete = true;
    return h;
}

bool validDepthAndCompression(const BmpHeader& h) {
    const int bits = h.bits;
    switch (h.compression) {
        case kPlain:
            return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
                   bits == 32;
        case kRunLength8:
            return bits == 8;
        case kRunLength4:
            return bits == 4;
        case kBitFields:
            return !h.os2() && (bits == 16 || bits == 32);
        case kJpeg:
            return h.os2() ? bits == 24 : true;  // RLE24, or a JPEG whose depth is its own
        case kPng:
            return !h.os2();
        case kAlphaBitFields:
            return !h.os2() && (bits == 16 || bits == 32);
        default:
            return false;
    }
}

// OS/2 wrote 24-bit run lengths under its 40-byte header too; a JPEG says no depth of its own.
bool runLength24(const BmpHeader& h) { return h.compression == kJpeg && h.bits == 24; }

bool embedded(const BmpHeader& h) {
    return !h.os2() && (h.compression == kPng || (h.compression == kJpeg && !runLength24(h)));
}

// Whether the bytes after "BM" form a BMP header: a known header size, one plane, a valid bit
// depth and compression. A file cut inside the header counts as one, to be called cut short.
bool detectBmp(const QByteArray& d) {
    if (!d.startsWith("BM") || d.size() < kInfoAt + 4 || !knownHeaderSize(le32(d, kInfoAt)))
        return false;
    const BmpHeader h = readHeader(d);
    return !h.complete || (h.planes == 1 && validDepthAndCompression(h));
}

// The masks of 16- and 32-bit pixels: given after a 40-byte header or inside a longer one with
// bit-field compression, otherwise 5-5-5 or 8-8-8 without alpha.
std::array<std::uint32_t, 4> masksOf(const BmpHeader& h, const QByteArray& d) {
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        const bool alpha = h.compression == kAlphaBitFields || h.headerSize >= 56;
        return {le32(d, kMasksAt), le32(d, kMasksAt + 4), le32(d, kMasksAt + 8),
                alpha ? le32(d, kMasksAt + 12) : 0};
    }
    if (h.bits == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    return {0xFF0000, 0x00FF00, 0x0000FF, 0};
}

BmpEncoding encodingOf(const BmpHeader& h) {
    switch (h.compression) {
        case kRunLength8:
            return BmpEncoding::RunLength8;
        case kRunLength4:
            return BmpEncoding::RunLength4;
        case kJpeg:
            return BmpEncoding::RunLength24;  // embedded pictures never come here
        default:
            break;
    }
    if (h.bits <= 8) return BmpEncoding::Indexed;
    return h.bits == 24 ? BmpEncoding::Bgr24 : BmpEncoding::Masked;
}

// The layout of a BMP whose header is complete and whose size is within the limits; the
// verdict says whether the file holds what the header points at.
Completeness layoutOf(const BmpHeader& h, const QByteArray& d, BmpLayout& layout) {
    layout.width = int(h.width);
    layout.height = int(std::abs(h.height));
    layout.topDown = h.height < 0;
    layout.bits = h.bits;
    layout.encoding = encodingOf(h);
    layout.pixelsAt = qsizetype(h.pixelsAt);
    const bool masksAfterHeader =
        h.headerSize == 40 && (h.compression == kBitFields || h.compression == kAlphaBitFields);
    const qsizetype paletteAt =
        kInfoAt + h.headerSize + (masksAfterHeader ? (h.compression == kBitFields ? 12 : 16) : 0);
    if (paletteAt > d.size()) return Completeness::CutShort;
    if (layout.pixelsAt < paletteAt) return Completeness::Damaged;  // pixels inside the header
    if (layout.pixelsAt > d.size()) return Completeness::CutShort;
    if (layout.encoding == BmpEncoding::Masked) layout.masks = masksOf(h, d);
    if (h.bits <= 8) {
        // As many entries as declared (all 2^bits when none is said), but never into the pixel
        // data: OS/2's first header says its palette's length only by where the pixels start.
        const int entryBytes = h.core() ? 3 : 4;
        const std::int64_t full = std::int64_t(1) << h.bits;
        std::int64_t entries =
            h.coloursUsed != 0 ? std::min<std::int64_t>(h.coloursUsed, full) : full;
        entries = std::min<std::int64_t>(entries, (layout.pixelsAt - paletteAt) / entryBytes);
        // Indices into a palette the file does not hold at all would make a picture of black
        // out of nothing: that file is damaged (indices past a palette that is there stay black).
        if (entries == 0) return Completeness::Damaged;
        layout.palette.reserve(std::size_t(entries));
        for (std::int64_t i = 0; i < entries; ++i) {
            const qsizetype at = paletteAt + qsizetype(i) * entryBytes;
            layout.palette.push_back(
                qRgb(std::uint8_t(d[at + 2]), std::uint8_t(d[at + 1]), std::uint8_t(d[at])));
        }
    }
    return Completeness::Whole;
}

// A file that ends before the length its file header declares lost its end; one that goes on
// past it has bytes that belong to no part of the picture, put in somewhere.
Completeness lengthVerdict(const BmpHeader& h, const QByteArray& d) {
    if (h.fileSize == 0 || h.fileSize == std::uint64_t(d.size())) return Completeness::Whole;
    return h.fileSize > std::uint64_t(d.size()) ? Completeness::CutShort : Completeness::Damaged;
}

Completeness completenessOf(BmpDataVerdict verdict) {
    switch (verdict) {
        case BmpDataVerdict::Whole:
            return Completeness::Whole;
        case BmpDataVerdict::CutShort:
            return Completeness::CutShort;
        case BmpDataVerdict::Damaged:
            break;
    }
    return Completeness::Damaged;
}

// A JPEG or PNG inside a BMP, decoded by its own handler; it must be what the header says.
Result<QImage> loadEmbedded(const BmpHeader& h, const QByteArray& d,
                            const PictureLoadOptions& options) {
    const PictureFormat expected =
        h.compression == kJpeg ? PictureFormat::Jpeg : PictureFormat::Png;
    const qsizetype length = h.imageBytes != 0
                                 ? std::min<qsizetype>(h.imageBytes, d.size() - h.pixelsAt)
                                 : d.size() - h.pixelsAt;
    const QByteArray picture = QByteArray::fromRawData(d.constData() + h.pixelsAt, length);
    const QByteArray start = picture.left(kFormatSignatureBytes);
    const FormatHandler& embedded = expected == PictureFormat::Jpeg ? kJpegHandler : kPngHandler;
    if (!embedded.detect(start)) return Result<QImage>::failure(reason::kCorrupt);
    // Told before it is decoded: an embedded picture larger than the BMP says would take
    // memory its header never declared.
    PictureHeader declared;
    QBuffer file;
    file.setData(picture);
    if (file.open(QIODevice::ReadOnly)) embedded.readHeader(file, start, declared);
    if (declared.size != QSize(int(h.width), int(std::abs(h.height))))
        return Result<QImage>::failure(reason::kCorrupt);
    Result<QImage> decoded = embedded.load(picture, options);
    if (decoded.ok() && decoded.value.size() != QSize(int(h.width), int(std::abs(h.height))))
        return Result<QImage>::failure(reason::kCorrupt);
    return decoded;
}

// The header alone: a picture decoded at four bytes a pixel and made opaque in place; an
// embedded JPEG or PNG by its own decoder, which may take up to three times that (a 16-bit
// PNG's samples, a progressive JPEG's coefficients).
void readBmpHeader(QIODevice&, const QByteArray& start, PictureHeader& header) {
    const BmpHeader h = readHeader(start);
    header.loadBytesPerPixel = h.complete && embedded(h) ? 12 : 4;
    if (h.complete && h.width > 0 && h.height != 0)
        header.size = QSize(int(std::min<std::int64_t>(h.width, INT32_MAX)),
                            int(std::min<std::int64_t>(std::abs(h.height), INT32_MAX)));
}

// The header is read once; the structure is judged whole before the picture's memory is taken.
Result<QImage> loadBmp(const QByteArray& data, const PictureLoadOptions& options) {
    const BmpHeader h = readHeader(data);
    DeclaredPicture declared;
    declared.width = h.width;
    declared.height = std::abs(h.height);
    if (!h.complete || data.size() < kInfoAt + qsizetype(h.headerSize))
        declared.completeness = Completeness::CutShort;
    else if (h.width <= 0 || h.height == 0)
        declared.completeness = Completeness::Damaged;
    if (const Failure refusal = refusalOf(declared); refusal.failed())
        return Result<QImage>::failure(refusal);
    // Within the limits: no product below can overflow.
    if (h.pixelsAt > std::uint64_t(data.size()))
        declared.completeness = Completeness::CutShort;
    else if (embedded(h))
        return loadEmbedded(h, data, options);
    BmpLayout layout;
    if (declared.completeness == Completeness::Whole)
        declared.completeness = layoutOf(h, data, layout);
    if (declared.completeness == Completeness::Whole)
        declared.completeness = completenessOf(examineBmpData(data, layout));
    if (declared.completeness == Completeness::Whole)
        declared.completeness = lengthVerdict(h, data);
    if (const Failure refusal = refusalOf(declared); refusal.failed())
        return Result<QImage>::failure(refusal);
    return decodeBmp(data, layout);
}

}  // namespace

const FormatHandler kBmpHandler{PictureFormat::Bmp, detectBmp, readBmpHeader, loadBmp};

}  // namespace ordelux
