// Picture files made in code for the loader's tests: encoders of their own (libjpeg,
// hand-written GIF and BMP; libwebp's in crafted_webp.cpp) and the surgery that damages or oddly
// dresses a whole file.
#include "crafted_pictures.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <QList>
#include <vector>

namespace ordelux {

namespace {

// Overwrites two existing bytes with the low 16 bits of v, high byte first, so d must already
// reach past at + 1.
void put16be(QByteArray& d, qsizetype at, int v) {
    d[at] = char((v >> 8) & 0xFF);
    d[at + 1] = char(v & 0xFF);
}

QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// Keeps only the lowest `bytes` bytes, low byte first: le(0xF800, 4) gives 00 F8 00 00, and a
// negative number cast to quint32 comes out in two's complement.
QByteArray le(quint32 v, int bytes) {
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// The CRC-32 that PNG uses, worked out bit by bit, low bit first, starting from all ones and
// inverted at the end.
quint32 crc32Of(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        // The subtraction makes a mask, all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Owns one libjpeg compressor and its output. cinfo holds pointers to errors, buffer and size, so
// an object must stay where it was built and not be copied. Settings go into cinfo between
// construction and finish().
struct JpegWriter {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    JpegWriter() {
        // The error manager has to be in place before the compressor is created, since creation
        // can already report errors. The standard one ends the process on a fatal error, so no
        // failure comes back to the caller.
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_compress(&cinfo);
        // With a null buffer libjpeg allocates the memory itself and leaves it to the caller,
        // which is why the destructor frees it.
        jpeg_mem_dest(&cinfo, &buffer, &size);
    }
    ~JpegWriter() {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    QByteArray finish(const QImage& picture, bool cmyk, bool grey) {
        jpeg_start_compress(&cinfo, TRUE);
        // Four samples a pixel is the widest case, CMYK; grey and RGB rows use only the front of
        // the buffer.
        std::vector<JSAMPLE> row(std::size_t(picture.width()) * 4);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                JSAMPLE* out = &row[std::size_t(x) * (cmyk ? 4 : grey ? 1 : 3)];
                if (grey) {
                    out[0] = JSAMPLE(qGray(p));
                } else if (cmyk) {  // inverted, as Adobe writes: all of each colour, K full
                    out[0] = JSAMPLE(qRed(p));
                    out[1] = JSAMPLE(qGreen(p));
                    out[2] = JSAMPLE(qBlue(p));
                    out[3] = 255;
                } else {
                    out[0] = JSAMPLE(qRed(p));
                    out[1] = JSAMPLE(qGreen(p));
                    out[2] = JSAMPLE(qBlue(p));
                }
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&cinfo, rows, 1);
        }
        // The memory destination sets the final buffer and size only here, so they are read
        // afterwards, and copied because the destructor frees the buffer.
        jpeg_finish_compress(&cinfo);
        return QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    }
};

// The size, component count and colour space must be set before jpeg_set_defaults, which derives
// the components from them. The defaults also reset sampling, scans and coding, so callers make
// their own changes after this and before finish().
void describe(jpeg_compress_struct& cinfo, const QImage& picture, bool cmyk, bool grey) {
    cinfo.image_width = JDIMENSION(picture.width());
    cinfo.image_height = JDIMENSION(picture.height());
    cinfo.input_components = cmyk ? 4 : grey ? 1 : 3;
    cinfo.in_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
}

}  // namespace

QByteArray jpegOf(const QImage& picture, const JpegRecipe& recipe) {
    JpegWriter writer;
    describe(writer.cinfo, picture, recipe.cmyk, recipe.grey);
    // Component 0 is the luma once libjpeg has turned RGB into YCbCr; the chroma stays at 1 x 1,
    // so 2 x 1 gives 4:2:2 and 1 x 1 gives 4:4:4. Grey and CMYK keep libjpeg's own factors.
    if (!recipe.cmyk && !recipe.grey) {
        writer.cinfo.comp_info[0].h_samp_factor = recipe.lumaAcross;
        writer.cinfo.comp_info[0].v_samp_factor = recipe.lumaDown;
    }
    if (recipe.progressive) jpeg_simple_progression(&writer.cinfo);
    writer.cinfo.arith_code = recipe.arithmetic ? TRUE : FALSE;
    writer.cinfo.restart_in_rows = recipe.restartRows;
    return writer.finish(picture, recipe.cmyk, recipe.grey);
}

// Encodes with a fixed scan script, then copies the bytes from the last scan's header up to the
// end marker and inserts them `repeats` more times before that marker. The scan as first written
// stays, so 3 repeats leave four of them.
QByteArray jpegWithRepeatedScan(const QImage& picture, int repeats) {
    JpegWriter writer;
    describe(writer.cinfo, picture, false, false);
    // One DC scan of all components, then each component's AC in one scan: all first scans.
    static jpeg_scan_info scans[4] = {{3, {0, 1, 2, 0}, 0, 0, 0, 0},
                                      {1, {0, 0, 0, 0}, 1, 63, 0, 0},
                                      {1, {1, 0, 0, 0}, 1, 63, 0, 0},
                                      {1, {2, 0, 0, 0}, 1, 63, 0, 0}};
    writer.cinfo.scan_info = scans;
    writer.cinfo.num_scans = 4;
    writer.cinfo.optimize_coding = FALSE;  // one set of tables for every scan
    QByteArray jpeg = writer.finish(picture, false, false);
    const QList<qsizetype> sos = jpegMarkers(jpeg, 0xDA);
    const qsizetype last = sos.last();
    const qsizetype end = jpeg.size() - 2;  // the end marker follows the last scan
    // Starts at the SOS marker itself, so tables defined before it are not copied; they stay in
    // force for the repeats.
    const QByteArray scan = jpeg.mid(last, end - last);
    QByteArray repeated;
    for (int i = 0; i < repeats; ++i) repeated += scan;
    jpeg.insert(end, repeated);
    return jpeg;
}

// Walks the file from just after the two-byte start marker, jumping over segments by their length,
// so bytes inside a segment that look like a marker are not reported.
QList<qsizetype> jpegMarkers(const QByteArray& jpeg, int code) {
    QList<qsizetype> found;
    qsizetype p = 2;
    // Four bytes must remain, so that the marker and the length read below lie inside the array.
    while (p + 3 < jpeg.size()) {
        if (quint8(jpeg[p]) != 0xFF) {
            ++p;
            continue;
        }
        const int marker = quint8(jpeg[p + 1]);
        // These carry no length: FF 00 is a stuffed data byte, D0 to D7 are restart markers, and
        // FF FF is fill, where only one byte is passed because the second FF may begin the real
        // marker.
        if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {
            if (marker >= 0xD0 && marker <= 0xD7 && marker == code) found << p;
            p += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == code) found << p;
        if (marker == 0xD9) break;
        const int length = quint8(jpeg[p + 2]) << 8 | quint8(jpeg[p + 3]);
        // The length counts its own two bytes but not the marker's: a segment of length 12 moves p
        // by 14.
        p += 2 + length;  // entropy data after an SOS is skipped byte by byte above
    }
    return found;
}

// Needs a JPEG with at least one scan. The file keeps its size and all the bytes around that
// scan's data.
QByteArray withBadHuffmanCodes(const QByteArray& jpeg) {
    const qsizetype sos = jpegMarkers(jpeg, 0xDA).first();
    const qsizetype data = sos + 2 + (quint8(jpeg[sos + 2]) << 8 | quint8(jpeg[sos + 3]));
    qsizetype end = data;
    // Stops at the first marker that is neither a stuffed zero nor a restart, so restart markers
    // inside the scan are overwritten too.
    while (end + 1 < jpeg.size() &&
           !(quint8(jpeg[end]) == 0xFF && quint8(jpeg[end + 1]) != 0 &&
             (quint8(jpeg[end + 1]) < 0xD0 || quint8(jpeg[end + 1]) > 0xD7)))
        ++end;
    // Filled by whole pairs: 7 bytes of data take three pairs, and the seventh byte stays as it
    // was.
    QByteArray ones;
    while (ones.size() + 2 <= end - data) ones += QByteArray("\xFF\x00", 2);
    return jpeg.left(data) + ones + jpeg.mid(data + ones.size());
}

QByteArray withJpegSize(QByteArray jpeg, int width, int height) {
    // Looks only for baseline (C0) and progressive (C2) frame headers; the JPEG must hold one of
    // them, as first() needs a non-empty list.
    const QList<qsizetype> frame = jpegMarkers(jpeg, 0xC0) + jpegMarkers(jpeg, 0xC2);
    const qsizetype at = frame.first();
    // Marker, length and precision take five bytes before the height; the width follows it.
    put16be(jpeg, at + 5, height);
    put16be(jpeg, at + 7, width);
    return jpeg;
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    // The EXIF signature, then a little-endian TIFF header pointing to offset 8, a directory of
    // one entry, and that entry's tag 0x0112, type 16-bit and count 1. The orientation's low byte
    // comes next.
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif += char(orientation);
    exif += QByteArray(7, '\0');  // the rest of the value, then no next directory
    QByteArray segment("\xFF\xE1");
    // The segment length includes its own two bytes: 32 bytes of EXIF are written as 34.
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xFF);
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

QByteArray withIccProfile(const QByteArray& jpeg, const QByteArray& profile) {
    // The two bytes after the signature say segment 1 of 1. The length field has 16 bits, so the
    // profile can be at most 65535 - 2 - 14 = 65519 bytes.
    const QByteArray body = QByteArray("ICC_PROFILE\0\x01\x01", 14) + profile;
    QByteArray segment("\xFF\xE2");
    segment += char((body.size() + 2) >> 8);
    segment += char((body.size() + 2) & 0xFF);
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

QByteArray withStuffedZerosBeforeFrame(QByteArray jpeg, int pairs) {
    const QList<qsizetype> frame = jpegMarkers(jpeg, 0xC0) + jpegMarkers(jpeg, 0xC2);
    QByteArray stuffed;
    for (int i = 0; i < pairs; ++i) stuffed += QByteArray("\xFF\x00", 2);
    return jpeg.insert(frame.first(), stuffed);
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type, 4) + data;
    // The checksum covers the type and the data but not the length, which counts the data alone.
    return be32(quint32(data.size())) + typed + be32(crc32Of(typed));
}

// Steps from chunk to chunk after the 8-byte signature. A chunk is found once its length and type
// are present, even if its data is cut off.
qsizetype pngChunkAt(const QByteArray& png, const char* type) {
    qsizetype p = 8;
    while (p + 8 <= png.size()) {
        const quint32 length = quint32(quint8(png[p])) << 24 | quint32(quint8(png[p + 1])) << 16 |
                               quint32(quint8(png[p + 2])) << 8 | quint8(png[p + 3]);
        if (png.mid(p + 4, 4) == type) return p;
        // Length, type and checksum add 12 bytes to the data.
        p += 12 + qsizetype(length);
    }
    return -1;
}

QByteArray withChunkAfterHeader(const QByteArray& png, const QByteArray& chunk) {
    QByteArray out = png;
    // Past the signature (8), the chunk framing (12) and the header chunk's 13 bytes of data; the
    // position is assumed, not looked up.
    out.insert(8 + 12 + 13, chunk);
    return out;
}

QByteArray iccProfile(const char* colourSpace) {
    // A 128-byte header followed by a tag count of zero.
    QByteArray profile(132, '\0');
    profile.replace(0, 4, be32(132));
    profile.replace(8, 4, be32(0x02100000));  // version 2.1
    profile.replace(12, 4, "mntr");
    // The name must be exactly four characters, as in "RGB " with its space: a shorter one would
    // shrink the array and shift the fields after it.
    profile.replace(16, 4, colourSpace);
    profile.replace(20, 4, "XYZ ");
    profile.replace(36, 4, "acsp");
    profile.replace(68, 12, be32(0x0000F6D6) + be32(0x00010000) + be32(0x0000D32D));  // D50
    return profile;
}

QByteArray zlibOf(const QByteArray& data) {
    return qCompress(data).mid(4);  // without Qt's length prefix: a plain zlib stream
}

QByteArray uniformGif(int width, int height) {
    return gifFrameOnScreen(QSize(width, height), QRect(0, 0, width, height));
}

// Writes the frame as LZW runs of colour 0. Between clear codes the runs have lengths 1, 2, 3 and
// so on, so the output stays tiny for huge sizes and no pixel buffer is needed.
QByteArray gifFrameOnScreen(QSize screen, QRect frame) {
    const int width = frame.width();
    const int height = frame.height();
    // 64 bits, as the product of two large sides can overflow an int.
    const qint64 total = qint64(width) * height;
    QByteArray codes;
    quint64 accumulator = 0;
    int held = 0;
    // Packs codes low bit first and emits each full byte; fewer than 8 bits stay held between
    // calls.
    const auto put = [&](int code, int bits) {
        accumulator |= quint64(code) << held;
        held += bits;
        while (held >= 8) {
            codes += char(accumulator & 0xFF);
            accumulator >>= 8;
            held -= 8;
        }
    };
    constexpr int kClear = 4, kEnd = 5;  // minimum code size 2
    qint64 done = 0;
    int bits = 3;
    while (done < total) {
        // The clear code goes out at the width the decoder still uses; only then does the width
        // return to 3.
        put(kClear, bits);
        int next = 6;
        bits = 3;
        bool first = true;
        // Each code names the run one longer than the one before (the code not yet known to
        // the decoder), so that a cycle covers about 8 million pixels in 6 KB.
        while (done < total && next < 4090) {
            int code = 0;
            qint64 length = 1;
            // Takes the long run only if it fits. For 4 pixels the runs are 1 and 2, then 3 would
            // overshoot, so a single pixel of code 0 ends it.
            if (!first && done + (next - 4) <= total) {
                code = next;
                length = next - 4;
            }
            put(code, bits);
            done += length;
            // The decoder adds an entry for each code after the first since a clear, so next grows
            // for single pixels too. When it reaches 8 the width goes from 3 to 4 bits, up to the
            // limit of 12.
            if (!first && ++next >= (1 << bits) && bits < 12) ++bits;
            first = false;
        }
    }
    put(kEnd, bits);
    if (held > 0) codes += char(accumulator & 0xFF);
    // The flags 0x81 announce a global table of four colours, the 12 bytes written here; only the
    // first is used.
    QByteArray gif = "GIF89a" + le(quint32(screen.width()), 2) + le(quint32(screen.height()), 2) +
                     QByteArray("\x81\x00\x00", 3) +
                     QByteArray("\x20\x80\xC0\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
    gif += '\x2C' + le(quint32(frame.left()), 2) + le(quint32(frame.top()), 2) +
           le(quint32(width), 2) + le(quint32(height), 2) + QByteArray("\x00\x02", 2);
    // GIF data travels in blocks of at most 255 bytes, each led by its length; the zero after the
    // loop ends them.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += char(block.size());
        gif += block;
    }
    gif += QByteArray("\x00\x3B", 2);
    return gif;
}

QByteArray bmp16(int width, int height, const QList<quint16>& pixels, bool rgb565) {
    // Rows are padded to a multiple of four bytes: 3 pixels take 6 bytes and are stored as 8.
    const int rowBytes = (width * 2 + 3) / 4 * 4;
    const int masksBytes = rgb565 ? 12 : 0;
    const int pixelsAt = 14 + 40 + masksBytes;
    QByteArray bmp =
        "BM" + le(quint32(pixelsAt + rowBytes * height), 4) + le(0, 4) + le(quint32(pixelsAt), 4);
    // The negative height marks the rows as top down, so `pixels` is written in reading order; it
    // must hold width * height values.
    bmp += le(40, 4) + le(quint32(width), 4) + le(quint32(-height), 4) + le(1, 2) + le(16, 2) +
           le(rgb565 ? 3 : 0, 4) + le(quint32(rowBytes * height), 4) + le(3780, 4) + le(3780, 4) +
           le(0, 4) + le(0, 4);
    if (rgb565) bmp += le(0xF800, 4) + le(0x07E0, 4) + le(0x001F, 4);
    for (int y = 0; y < height; ++y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x) row.replace(x * 2, 2, le(pixels[y * width + x], 2));
        bmp += row;
    }
    return bmp;
}

namespace {
// A little-endian TIFF directory at offset 8, its entries in tag order, the values that do not
// fit an entry and then the data after it.
class TiffWriter {
  public:
    void entry(int tag, int type, quint32 count, quint32 value) {
        entries_.append({tag, type, count, value});
    }
    // Lays out header, directory, extra, then data, and puts the offsets of the last two into the
    // entries tagged extraTag and dataTag, whatever value those were given.
    QByteArray bytes(const QByteArray& extra, const QByteArray& data, int extraTag, int dataTag) {
        QByteArray t("II*\0", 4);
        const auto u16 = [&t](int v) { t += char(v & 0xFF), t += char(v >> 8 & 0xFF); };
        const auto u32 = [&](quint32 v) { u16(int(v & 0xFFFF)), u16(int(v >> 16)); };
        // Header 8, entry count 2, 12 bytes an entry, next-directory offset 4: ten entries put
        // extra at 134, and six bytes of extra put the data at 140.
        const quint32 extraAt = 8 + 2 + quint32(entries_.size()) * 12 + 4;
        const quint32 dataAt = extraAt + quint32(extra.size());
        u32(8);
        u16(int(entries_.size()));
        for (const Entry& e : entries_) {
            const quint32 value = e.tag == extraTag ? extraAt : e.tag == dataTag ? dataAt : e.value;
            u16(e.tag), u16(e.type), u32(e.count);
            // A single 16-bit value sits in the first two bytes of the four-byte field, the rest
            // zero.
            if (e.type == 3 && e.count == 1)
                u16(int(value)), u16(0);
            else
                u32(value);
        }
        u32(0);
        return t + extra + data;
    }

  private:
    struct Entry {
        int tag, type;
        quint32 count, value;
    };
    QList<Entry> entries_;
};
}  // namespace

QByteArray tiffOf(int width, int height, int samples, int photometric, const QByteArray& pixels) {
    TiffWriter w;
    w.entry(256, 3, 1, quint32(width));
    w.entry(257, 3, 1, quint32(height));
    w.entry(258, 3, quint32(samples), 0);
    w.entry(259, 3, 1, 1);
    w.entry(262, 3, 1, quint32(photometric));
    // The strip's offset is not known yet; bytes() fills it in, as tag 273 is passed as dataTag.
    w.entry(273, 4, 1, 0);
    w.entry(277, 3, 1, quint32(samples));
    w.entry(278, 3, 1, quint32(height));
    w.entry(279, 4, 1, quint32(pixels.size()));
    w.entry(284, 3, 1, 1);
    QByteArray bits;
    for (int i = 0; i < samples; ++i) bits += QByteArray("\x08\x00", 2);
    return w.bytes(bits, pixels, 258, 273);
}

QByteArray tiledTiffOf(QSize page, QSize tile, int dataBytes) {
    const QByteArray data = zlibOf(QByteArray(dataBytes, '\0'));
    TiffWriter w;
    // Page and tile sizes are 32-bit entries, so sizes above 65535 can be declared; neither is
    // compared with dataBytes.
    w.entry(256, 4, 1, quint32(page.width()));
    w.entry(257, 4, 1, quint32(page.height()));
    w.entry(258, 3, 3, 0);
    w.entry(259, 3, 1, 8);  // deflate
    w.entry(262, 3, 1, 2);  // RGB
    w.entry(277, 3, 1, 3);
    w.entry(284, 3, 1, 1);
    w.entry(322, 4, 1, quint32(tile.width()));
    w.entry(323, 4, 1, quint32(tile.height()));
    w.entry(324, 4, 1, 0);
    w.entry(325, 4, 1, quint32(data.size()));
    return w.bytes(QByteArray("\x08\x00\x08\x00\x08\x00", 6), data, 258, 324);
}

}  // namespace ordelux
