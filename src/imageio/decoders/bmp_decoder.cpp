// BMP pixel data decoded by our own code: every depth, bit fields of any width, run lengths.
#include "imageio/decoders/bmp_decoder.h"

#include <algorithm>
#include <bit>

#include "imageio/byte_order.h"
#include "imageio/picture_memory.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

constexpr QRgb kBlack = 0xFF000000u;

std::uint8_t byteAt(const QByteArray& d, qsizetype at) { return std::uint8_t(d[at]); }

qsizetype rowBytesOf(const BmpLayout& layout) {
    return (qsizetype(layout.width) * layout.bits + 31) / 32 * 4;
}

bool isRunLength(BmpEncoding encoding) {
    return encoding == BmpEncoding::RunLength8 || encoding == BmpEncoding::RunLength4 ||
           encoding == BmpEncoding::RunLength24;
}

// The palette as a table of all 2^bits indices: those past the declared entries are black.
std::array<QRgb, 256> paletteTable(const BmpLayout& layout) {
    std::array<QRgb, 256> table;
    table.fill(kBlack);
    std::copy_n(layout.palette.begin(), std::min<std::size_t>(layout.palette.size(), 256),
                table.begin());
    return table;
}

// One channel under a mask of any width, scaled to 0-255 with rounding: a field of n bits
// spans the full range, whatever n is (5 bits of 31 give 255, not 248).
class MaskedChannel {
  public:
    explicit MaskedChannel(std::uint32_t mask)
        : shift_(mask ? std::countr_zero(mask) : 0), top_(mask ? mask >> shift_ : 0), mask_(mask) {
        // Fields up to 16 bits wide are read through a table; wider ones are computed.
        if (top_ > 0 && top_ <= 0xFFFF) {
            table_.resize(std::size_t(top_) + 1);
            for (std::uint32_t v = 0; v <= top_; ++v) table_[v] = scale(v);
        }
    }
    bool present() const { return top_ != 0; }
    std::uint8_t operator()(std::uint32_t pixel) const {
        if (top_ == 0) return 0;
        const std::uint32_t v = (pixel & mask_) >> shift_;
        return table_.empty() ? scale(v) : table_[v];
    }

  private:
    std::uint8_t scale(std::uint32_t v) const {
        return std::uint8_t((std::uint64_t(v) * 255 + top_ / 2) / top_);
    }
    int shift_;
    std::uint32_t top_;
    std::uint32_t mask_;
    std::vector<std::uint8_t> table_;
};

// Where a run-length walk stands and what it may write: the dry walk writes nothing.
class RunLengthWalk {
  public:
    RunLengthWalk(const QByteArray& data, const BmpLayout& layout, QImage* image)
        : d_(data),
          layout_(layout),
          image_(image),
          palette_(paletteTable(layout)),
          paddedWidth_(int(rowBytesOf(layout) * 8 / layout.bits)) {}

    BmpDataVerdict run() {
        qsizetype p = layout_.pixelsAt;
        const qsizetype end = d_.size();
        const bool rgb = layout_.encoding == BmpEncoding::RunLength24;
        for (;;) {
            if (p + 2 > end) return BmpDataVerdict::CutShort;
            const int count = byteAt(d_, p);
            const int code = byteAt(d_, p + 1);
            if (count > 0) {  // a run of one colour (two alternating ones in 4 bits)
                if (rgb && p + 4 > end) return BmpDataVerdict::CutShort;
                if (!fits(count)) return BmpDataVerdict::Damaged;
                if (rgb) {
                    fill(count, bgrAt(p + 1), bgrAt(p + 1));
                    p += 4;
                } else if (layout_.encoding == BmpEncoding::RunLength4) {
                    fill(count, palette_[std::size_t(code >> 4)], palette_[std::size_t(code & 15)]);
                    p += 2;
                } else {
                    fill(count, palette_[std::size_t(code)], palette_[std::size_t(code)]);
                    p += 2;
                }
                continue;
            }
            p += 2;
            if (code == 0) {  // end of line
                x_ = 0;
                if (++y_ > layout_.height) return BmpDataVerdict::Damaged;
            } else if (code == 1) {  // end of picture
                return BmpDataVerdict::Whole;
            } else if (code == 2) {  // delta: the pixels passed over stay black
                if (p + 2 > end) return BmpDataVerdict::CutShort;
                x_ += byteAt(d_, p);
                y_ += byteAt(d_, p + 1);
                p += 2;
                if (x_ > paddedWidth_ || y_ > layout_.height) return BmpDataVerdict::Damaged;
            } else {  // absolute: `code` pixels as they are, padded to a 16-bit word
                const qsizetype bytes = rgb ? qsizetype(code) * 3
                                        : layout_.encoding == BmpEncoding::RunLength4
                                            ? (code + 1) / 2
                                            : code;
                if (p + bytes > end) return BmpDataVerdict::CutShort;
                if (!fits(code)) return BmpDataVerdict::Damaged;
                absolute(p, code);
                p += bytes + (bytes & 1);
            }
        }
    }

  private:
    // Codes may run into the padding a plain row would have (ImageMagick encodes the padded
    // row), never further: those pixels are dropped.
    bool fits(int count) const { return y_ < layout_.height && x_ + count <= paddedWidth_; }
    int shown(int count) const { return std::max(0, std::min(count, layout_.width - x_)); }
    QRgb bgrAt(qsizetype at) const {
        return qRgb(byteAt(d_, at + 2), byteAt(d_, at + 1), byteAt(d_, at));
    }
    QRgb* line() const {
        const int row = layout_.topDown ? y_ : layout_.height - 1 - y_;
        return reinterpret_cast<QRgb*>(image_->scanLine(row));
    }
    void fill(int count, QRgb even, QRgb odd) {
        if (image_) {
            QRgb* out = line() + x_;
            for (int i = 0; i < shown(count); ++i) out[i] = i & 1 ? odd : even;
        }
        x_ += count;
    }
    void absolute(qsizetype p, int count) {
        if (image_) {
            QRgb* out = line() + x_;
            for (int i = 0; i < shown(count); ++i) {
                switch (layout_.encoding) {
                    case BmpEncoding::RunLength24:
                        out[i] = bgrAt(p + 3 * i);
                        break;
                    case BmpEncoding::RunLength4: {
                        const int pair = byteAt(d_, p + i / 2);
                        out[i] = palette_[std::size_t(i & 1 ? pair & 15 : pair >> 4)];
                        break;
                    }
                    default:
                        out[i] = palette_[byteAt(d_, p + i)];
                        break;
                }
            }
        }
        x_ += count;
    }

    const QByteArray& d_;
    const BmpLayout& layout_;
    QImage* image_;
    const std::array<QRgb, 256> palette_;
    const int paddedWidth_;
    int x_ = 0;
    int y_ = 0;  // in the file's order of rows
};

// Plain rows of any depth; each row of the file gives every pixel of its picture row. Returns
// whether any pixel had an alpha other than 0.
bool decodeRows(const QByteArray& d, const BmpLayout& layout, QImage& image) {
    const qsizetype rowBytes = rowBytesOf(layout);
    const auto* base = reinterpret_cast<const std::uint8_t*>(d.constData()) + layout.pixelsAt;
    const std::array<QRgb, 256> palette = paletteTable(layout);
    const MaskedChannel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]),
        alpha(layout.masks[3]);
    std::uint32_t alphaSeen = 0;
    for (int y = 0; y < layout.height; ++y) {
        const std::uint8_t* in = base + rowBytes * y;
        auto* out =
            reinterpret_cast<QRgb*>(image.scanLine(layout.topDown ? y : layout.height - 1 - y));
        switch (layout.encoding) {
            case BmpEncoding::Indexed: {
                const int bits = layout.bits;
                const int perByte = 8 / bits;
                const int top = (1 << bits) - 1;
                for (int x = 0; x < layout.width; ++x) {
                    const int shift = 8 - bits * (x % perByte + 1);
                    out[x] = palette[std::size_t((in[x / perByte] >> shift) & top)];
                }
                break;
            }
            case BmpEncoding::Bgr24:
                for (int x = 0; x < layout.width; ++x, in += 3) out[x] = qRgb(in[2], in[1], in[0]);
                break;
            case BmpEncoding::Masked:
                for (int x = 0; x < layout.width; ++x) {
                    const std::uint32_t pixel =
                        layout.bits == 16 ? le16(in + 2 * x) : le32(in + 4 * x);
                    const std::uint8_t a = alpha.present() ? alpha(pixel) : 255;
                    alphaSeen |= a;
                    out[x] = qRgba(red(pixel), green(pixel), blue(pixel), a);
                }
                break;
            case BmpEncoding::RunLength8:
            case BmpEncoding::RunLength4:
            case BmpEncoding::RunLength24:
                break;
        }
    }
    return alphaSeen != 0;
}

}  // namespace

BmpDataVerdict examineBmpData(const QByteArray& data, const BmpLayout& layout) {
    if (isRunLength(layout.encoding)) return RunLengthWalk(data, layout, nullptr).run();
    const std::int64_t needed = std::int64_t(rowBytesOf(layout)) * layout.height;
    return layout.pixelsAt + needed > data.size() ? BmpDataVerdict::CutShort
                                                  : BmpDataVerdict::Whole;
}

Result<QImage> decodeBmp(const QByteArray& data, const BmpLayout& layout) {
    const QSize size(layout.width, layout.height);
    const bool alpha = layout.encoding == BmpEncoding::Masked && layout.masks[3] != 0;
    PictureMemory memory(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (!memory.ok()) return Result<QImage>::failure(reason::outOfMemory(size));
    QImage& image = memory.image();
    image.fill(kBlack);
    if (isRunLength(layout.encoding)) {
        if (RunLengthWalk(data, layout, &image).run() != BmpDataVerdict::Whole)
            return Result<QImage>::failure(reason::kCorrupt);
    } else if (examineBmpData(data, layout) != BmpDataVerdict::Whole) {
        return Result<QImage>::failure(reason::kIncomplete);
    } else if (!decodeRows(data, layout, image) && alpha) {
        // An alpha mask over alpha that is zero everywhere is a writer's leftover, not a
        // picture of nothing: the colours are shown opaque.
        image.reinterpretAsFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) line[x] |= kBlack;
        }
    }
    return Result<QImage>::success(std::move(image));
}

}  // namespace ordelux
