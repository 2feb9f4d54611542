// BMP files written in code for the decoder's tests: every header, depth, mask and run-length
// code, with the picture each one should decode to, worked out apart from the decoder.
#include "crafted_bmp.h"

#include <bit>
#include <vector>

namespace ordelux {

namespace {

void put(QByteArray& d, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) d += char((value >> (8 * i)) & 0xFF);
}

// The colour of palette entry i: entry 0 black, so that a reader that shows skipped pixels in
// entry 0's colour (as ImageMagick does) agrees with one that shows them black.
QRgb paletteColour(int i) {
    if (i == 0) return qRgb(0, 0, 0);
    return qRgb((i * 67 + 40) & 0xFF, (i * 151 + 90) & 0xFF, (i * 29 + 200) & 0xFF);
}

// A value of 0-255 put under a mask, rounded to the field's steps, and read back as a right
// decoder reads it: the field's range spread over 0-255.
struct Field {
    explicit Field(quint32 mask)
        : shift(mask ? std::countr_zero(mask) : 0), top(mask ? mask >> shift : 0) {}
    quint32 put(int value) const {
        if (top == 0) return 0;
        return quint32((quint64(value) * top + 127) / 255) << shift;
    }
    int read(quint32 pixel, quint32 mask) const {
        if (top == 0) return 0;
        return int((quint64((pixel & mask) >> shift) * 255 + top / 2) / top);
    }
    int shift;
    quint32 top;
};

// One row of run-length codes for indices (RLE8, RLE4) or colours (RLE24); `written` marks
// the pixels the codes give. Line ends and deltas leave some out on purpose.
class RunLengthWriter {
  public:
    RunLengthWriter(int bits, int width, int height, bool skips)
        : bits_(bits), width_(width), height_(height), skips_(skips) {}

    // `values` are the row's indices or colours; `y` counts rows in the file's order. A row
    // may start further on, where a delta from the row before left off.
    void row(const std::vector<quint32>& values, int y, std::vector<bool>& written) {
        int x = startX_;
        startX_ = 0;
        bool deltaDone = false;
        while (x < width_) {
            if (skips_ && y % 4 == 1 && x >= width_ / 2) {  // end of line early: the rest black
                code(0, 0);
                return;
            }
            if (skips_ && y % 4 == 2 && !deltaDone && x >= 1 && x + 3 <= width_) {
                code(0, 2);  // a delta three pixels on
                data_ += char(3);
                data_ += char(0);
                x += 3;
                deltaDone = true;
                continue;
            }
            if (skips_ && y % 4 == 3 && y + 1 < height_ && x >= width_ - 3) {
                // A delta one row down: the rest of this row and the next row's start are black.
                code(0, 2);
                data_ += char(0);
                data_ += char(1);
                startX_ = x;
                return;
            }
            // A run of one value (RLE4: two alternating ones) or, failing that, pixels as they are.
            const int step = bits_ == 4 ? 2 : 1;
            int run = 1;
            while (x + run < width_ && run < 255 && values[x + run] == values[x + run % step])
                ++run;
            if (run < 3) {
                int length = 1;
                while (x + length < width_ && length < 255 &&
                       !(x + length + 2 < width_ && values[x + length] == values[x + length + 1] &&
                         values[x + length] == values[x + length + 2]))
                    ++length;
                if (length >= 3) {
                    absolute(values, x, length);
                    run = length;
                } else {
                    run = 1;
                    runOf(values, x, 1);
                }
            } else {
                runOf(values, x, run);
            }
            for (int i = 0; i < run; ++i) written[std::size_t(x + i)] = true;
            x += run;
        }
        code(0, 0);
    }
    QByteArray finish() {
        code(0, 1);
        return data_;
    }

  private:
    void code(int a, int b) {
        data_ += char(a);
        data_ += char(b);
    }
    void runOf(const std::vector<quint32>& v, int x, int count) {
        if (bits_ == 24) {
            data_ += char(count);
            put(data_, v[std::size_t(x)], 3);  // blue, green, red
        } else if (bits_ == 4) {
            const quint32 second = x + 1 < width_ ? v[std::size_t(x + 1)] : 0;
            code(count, int(v[std::size_t(x)] << 4 | second));
        } else {
            code(count, int(v[std::size_t(x)]));
        }
    }
    void absolute(const std::vector<quint32>& v, int x, int count) {
        code(0, count);
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            if (bits_ == 24) {
                put(bytes, v[std::size_t(x + i)], 3);
            } else if (bits_ == 4) {
                if (i % 2 == 0)
                    bytes += char(v[std::size_t(x + i)] << 4);
                else
                    bytes[bytes.size() - 1] = char(bytes.back() | char(v[std::size_t(x + i)]));
            } else {
                bytes += char(v[std::size_t(x + i)]);
            }
        }
        if (bytes.size() % 2) bytes += '\0';
        data_ += bytes;
    }

    int bits_, width_, height_;
    bool skips_;
    int startX_ = 0;
    QByteArray data_;
};

}  // namespace

CraftedBmp craftBmp(const BmpRecipe& r, int width, int height) {
    const bool rle = r.compression == 1 || r.compression == 2 || r.compression == 4;
    const bool indexed = r.bits <= 8;
    const int fullPalette = indexed ? 1 << r.bits : 0;
    const int entries = indexed ? (r.paletteEntries < 0 ? fullPalette : r.paletteEntries) : 0;
    const int range = r.indexRange < 0 ? std::max(entries, 1) : r.indexRange;
    std::array<quint32, 4> masks = r.masks;
    if (!indexed && r.bits != 24 && r.compression == 0)
        masks = r.bits == 16 ? std::array<quint32, 4>{0x7C00, 0x03E0, 0x001F, 0}
                             : std::array<quint32, 4>{0xFF0000, 0xFF00, 0xFF, 0};
    const bool alpha = masks[3] != 0;

    // The value of each pixel (an index or a packed colour) and what it shows, row by row in
    // picture order.
    QImage expected(width, height, QImage::Format_RGB32);
    expected.fill(Qt::black);
    const std::vector<quint32> blankRow(std::size_t(width), 0);
    std::vector<std::vector<quint32>> values(std::size_t(height), blankRow);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            quint32 value = 0;
            QRgb shown = 0;
            if (indexed) {
                // Runs of three alike, so that run-length codes have runs to write.
                value = quint32(((x / 3) * 5 + y * 3) % range);
                shown = int(value) < entries ? paletteColour(int(value)) : qRgb(0, 0, 0);
            } else {
                const int red = (x * 37 + y * 11) & 0xFF, green = (y * 53 + x * 3) & 0xFF,
                          blue = ((x / 3) * 91 + y * 7) & 0xFF, a = (x * 29 + y * 61 + 15) & 0xFF;
                if (r.bits == 24) {
                    value = quint32(qRgb(red, green, blue)) & 0xFFFFFF;
                    shown = qRgb(red, green, blue);
                } else {
                    const Field fr(masks[0]), fg(masks[1]), fb(masks[2]), fa(masks[3]);
                    value = fr.put(red) | fg.put(green) | fb.put(blue) | fa.put(a);
                    const int ar = alpha ? fa.read(value, masks[3]) : 255;
                    shown = qPremultiply(qRgba(fr.read(value, masks[0]), fg.read(value, masks[1]),
                                               fb.read(value, masks[2]), ar)) |
                            0xFF000000u;
                }
            }
            values[std::size_t(y)][std::size_t(x)] = value;
            expected.setPixel(x, y, shown);
        }
    }

    QByteArray pixels;
    if (rle) {
        RunLengthWriter writer(r.bits == 8 ? 8 : r.bits == 4 ? 4 : 24, width, height, r.skips);
        const QImage shown = expected;
        expected.fill(Qt::black);
        for (int fileRow = 0; fileRow < height; ++fileRow) {
            const int y = r.topDown ? fileRow : height - 1 - fileRow;
            std::vector<bool> written(std::size_t(width), false);
            writer.row(values[std::size_t(y)], fileRow, written);
            for (int x = 0; x < width; ++x)
                if (written[std::size_t(x)]) expected.setPixel(x, y, shown.pixel(x, y));
        }
        pixels = writer.finish();
    } else {
        const int rowBytes = (width * r.bits + 31) / 32 * 4;
        for (int fileRow = 0; fileRow < height; ++fileRow) {
            const int y = r.topDown ? fileRow : height - 1 - fileRow;
            QByteArray row(rowBytes, '\0');
            for (int x = 0; x < width; ++x) {
                const quint32 v = values[std::size_t(y)][std::size_t(x)];
                if (indexed) {
                    const int perByte = 8 / r.bits;
                    const int shift = 8 - r.bits * (x % perByte + 1);
                    row[x / perByte] = char(quint8(row[x / perByte]) | quint8(v << shift));
                } else {
                    for (int b = 0; b < r.bits / 8; ++b)
                        row[x * (r.bits / 8) + b] = char((v >> (8 * b)) & 0xFF);
                }
            }
            pixels += row;
        }
    }

    QByteArray info;
    put(info, quint32(r.headerSize), 4);
    if (r.headerSize == 12) {
        put(info, quint32(width), 2);
        put(info, quint32(height), 2);
        put(info, 1, 2);
        put(info, quint32(r.bits), 2);
    } else {
        put(info, quint32(width), 4);
        put(info, quint32(r.topDown ? -height : height), 4);
        put(info, 1, 2);
        put(info, quint32(r.bits), 2);
        if (r.headerSize >= 40) {
            put(info, r.compression, 4);
            put(info, quint32(pixels.size()), 4);
            put(info, 2835, 4);
            put(info, 2835, 4);
            put(info, quint32(r.declarePalette ? entries : 0), 4);
            put(info, 0, 4);
        }
        if (r.headerSize >= 52 && r.headerSize != 64)
            for (int i = 0; i < (r.headerSize >= 56 ? 4 : 3); ++i)
                put(info, masks[std::size_t(i)], 4);
        info += QByteArray(r.headerSize - info.size(), '\0');
    }
    if (r.headerSize == 40 && (r.compression == 3 || r.compression == 6))
        for (int i = 0; i < (r.compression == 6 ? 4 : 3); ++i) put(info, masks[std::size_t(i)], 4);
    for (int i = 0; i < entries; ++i) {
        const QRgb c = paletteColour(i);
        info += char(qBlue(c));
        info += char(qGreen(c));
        info += char(qRed(c));
        if (r.headerSize != 12) info += '\0';
    }
    QByteArray file("BM");
    put(file, quint32(14 + info.size() + pixels.size()), 4);
    put(file, 0, 4);
    put(file, quint32(14 + info.size()), 4);
    return {file + info + pixels, expected};
}

QByteArray withBmpPixelData(const QByteArray& bmp, const QByteArray& pixels) {
    const qsizetype at = qsizetype(quint8(bmp[10]) | quint8(bmp[11]) << 8 | quint8(bmp[12]) << 16 |
                                   quint32(quint8(bmp[13])) << 24);
    QByteArray file = bmp.left(at) + pixels;
    QByteArray size;
    put(size, quint32(file.size()), 4);
    file.replace(2, 4, size);
    if (quint8(file[14]) >= 40) {
        QByteArray imageBytes;
        put(imageBytes, quint32(pixels.size()), 4);
        file.replace(34, 4, imageBytes);
    }
    return file;
}

QByteArray bmpAround(const QByteArray& picture, quint32 compression, int width, int height) {
    QByteArray info;
    put(info, 40, 4);
    put(info, quint32(width), 4);
    put(info, quint32(height), 4);
    put(info, 1, 2);
    put(info, 0, 2);  // the embedded picture has its own depth
    put(info, compression, 4);
    put(info, quint32(picture.size()), 4);
    info += QByteArray(16, '\0');
    QByteArray file("BM");
    put(file, quint32(14 + info.size() + picture.size()), 4);
    put(file, 0, 4);
    put(file, quint32(14 + info.size()), 4);
    return file + info + picture;
}

}  // namespace ordelux
