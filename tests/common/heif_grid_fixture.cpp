// Writes a HEIC as a phone's camera does, which no Debian tool writes (heif-enc 1.15 and its API
// make single images only): the picture as a grid of hidden HEVC tiles, each coded on its own
// through libheif's encoder, put together under a 'grid' item that is the primary image.
#include <libheif/heif.h>

#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Cuts a picture into square tiles, has libheif code each as a HEIC of its own, and builds one new
// HEIC from the pieces. encodeTile lifts the decoder configuration, the colour box and the coded
// bytes out of a tile's file; main pads the tiles, merges equal configurations and writes the
// boxes through Writer. The meta box holds file offsets into the mdat behind it, so it is written
// once to learn its size and again with the real offset. Tiles keep one row-by-row order in the
// item ids, the grid's references and the mdat.
int usage() {
    std::fputs(
        "usage: heif_grid_fixture IN.png TILE QUALITY OUT.heic [ROTATION [PROFILE]]\n"
        "         IN.png as a grid of TILE x TILE tiles (the last row and column padded by\n"
        "         repeating the picture's edge), ROTATION (0, 90, 180, 270: anticlockwise)\n"
        "         in an irot property of the grid; PROFILE 'p3' gives grid and tiles Display\n"
        "         P3's ICC profile instead of the encoder's colours, 'broken' a damaged one\n",
        stderr);
    return 2;
}

bool failed(const heif_error& error, const char* what) {
    if (error.code == heif_error_Ok) return false;
    std::fprintf(stderr, "heif_grid_fixture: %s: %s\n", what, error.message);
    return true;
}

// Needs four bytes from `at` on; findBox checks for a whole header first. The cast comes before
// the shift so that a high first byte does not run into an int's sign.
std::uint32_t be32(const Bytes& d, std::size_t at) {
    return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 |
           std::uint32_t(d[at + 2]) << 8 | d[at + 3];
}

// The box of `type` among the boxes from `from` to `to`: its start and end, or {0, 0}.
std::pair<std::size_t, std::size_t> findBox(const Bytes& d, std::size_t from, std::size_t to,
                                            const char* type) {
    while (from + 8 <= to) {
        const std::size_t size = be32(d, from);
        // Sizes 0 (to the end of the file) and 1 (a 64-bit size follows) have special meanings in
        // the format and end the search here. Refusing anything under 8 also keeps the loop moving
        // forward.
        if (size < 8 || from + size > to) break;
        // Only boxes side by side are compared. To look inside a box, the caller passes its start
        // plus its header's length.
        if (std::memcmp(&d[from + 4], type, 4) == 0) return {from, from + size};
        from += size;
    }
    return {0, 0};
}

// What a tile gives to the grid file. hvcC and colr keep their headers, ready to be copied into
// ipco; data has lost its mdat header, because the tiles share one new mdat.
struct Coded {
    Bytes hvcC;  // the whole box
    Bytes data;  // the tile's coded bytes: the whole 'mdat' of its own file
    Bytes colr;  // the whole box, when the encoder wrote one
};

// libheif's write callback: userdata is the Bytes given to heif_context_write. It appends, so the
// output may come in one piece or several.
heif_error appendTo(heif_context*, const void* data, std::size_t size, void* userdata) {
    auto* out = static_cast<Bytes*>(userdata);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// `coded` is filled after the last check, so it is untouched when this returns false. The tile
// must be RGB888, as its rows are copied byte for byte.
bool encodeTile(const QImage& tile, int quality, Coded& coded) {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                        heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    if (failed(
            heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder),
            "no HEVC encoder"))
        return false;
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder,
                                                                           heif_encoder_release);
    if (failed(heif_encoder_set_lossy_quality(encoder.get(), quality), "quality")) return false;
    heif_image* rawImage = nullptr;
    if (failed(heif_image_create(tile.width(), tile.height(), heif_colorspace_RGB,
                                 heif_chroma_interleaved_RGB, &rawImage),
               "image"))
        return false;
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    if (failed(heif_image_add_plane(image.get(), heif_channel_interleaved, tile.width(),
                                    tile.height(), 8),
               "plane"))
        return false;
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // Copied row by row because QImage and libheif each pad their rows in their own way.
    for (int y = 0; y < tile.height(); ++y)
        std::memcpy(plane + std::size_t(y) * stride, tile.constScanLine(y), 3 * tile.width());
    Bytes file;
    heif_writer writer{1, appendTo};
    if (failed(
            heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr),
            "encoding") ||
        failed(heif_context_write(context.get(), &writer, &file), "writing"))
        return false;
    const auto meta = findBox(file, 0, file.size(), "meta");
    const auto mdat = findBox(file, 0, file.size(), "mdat");
    if (meta.second == 0 || mdat.second == 0) return false;
    // meta is a full box, with four bytes of version and flags after its 8-byte header, hence 12;
    // iprp and ipco are plain boxes, hence 8.
    const auto iprp = findBox(file, meta.first + 12, meta.second, "iprp");
    const auto ipco = findBox(file, iprp.first + 8, iprp.second, "ipco");
    const auto hvcC = findBox(file, ipco.first + 8, ipco.second, "hvcC");
    const auto colr = findBox(file, ipco.first + 8, ipco.second, "colr");
    // A missing iprp or ipco gives {0, 0}, and the next search, from 8 to 0, finds nothing either,
    // so this one check covers all three boxes.
    if (hvcC.second == 0) return false;
    coded.hvcC.assign(file.begin() + long(hvcC.first), file.begin() + long(hvcC.second));
    if (colr.second)
        coded.colr.assign(file.begin() + long(colr.first), file.begin() + long(colr.second));
    coded.data.assign(file.begin() + long(mdat.first) + 8, file.begin() + long(mdat.second));
    return true;
}

// Big-endian writing and boxes whose size is filled in when they close.
struct Writer {
    Bytes out;
    // Where the boxes still open begin, innermost last, so that boxes can nest.
    std::vector<std::size_t> open;
    void u8(unsigned v) { out.push_back(std::uint8_t(v)); }
    // The comma operator runs from left to right, which puts the high byte first.
    void u16(unsigned v) { u8(v >> 8), u8(v); }
    void u32(std::uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); }
    void type(const char* t) { out.insert(out.end(), t, t + 4); }
    void bytes(const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }
    // The zero holds the place of the size until close() knows it.
    void box(const char* t) { open.push_back(out.size()), u32(0), type(t); }
    // One byte of version and three of flags follow the header.
    void fullBox(const char* t, unsigned version, std::uint32_t flags) {
        box(t), u8(version), u8(flags >> 16), u16(flags & 0xFFFF);
    }
    // Closes the innermost box, so each box() or fullBox() needs one close(). The size counts the
    // header too: a pitm of 8 + 4 + 2 bytes gets 14.
    void close() {
        const std::size_t at = open.back();
        open.pop_back();
        const auto size = std::uint32_t(out.size() - at);
        for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(size >> (24 - 8 * i));
    }
};

}  // namespace

// libx265 keeps an allocation of each encoder to the end (as with hdr_fixture): a leak of the
// library's, let through when this program runs under the sanitizers.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 4 || args.size() > 6) return usage();
    const QImage picture = QImage(args[0]).convertToFormat(QImage::Format_RGB888);
    const int tileSide = args[1].toInt(), quality = args[2].toInt();
    const int rotation = args.value(4, "0").toInt();
    const QString profile = args.value(5);
    if (picture.isNull() || tileSide < 16 || tileSide % 2 || rotation % 90 ||
        (!profile.isEmpty() && profile != "p3" && profile != "broken"))
        return usage();
    const int width = picture.width(), height = picture.height();
    // Rounds up, so a part tile counts as a whole one: 1000 pixels in tiles of 512 make (1000 +
    // 511) / 512 = 2.
    const int columns = (width + tileSide - 1) / tileSide,
              rows = (height + tileSide - 1) / tileSide;
    // Item ids and the grid's width and height are written in 16 bits; the tiles' ids run up to
    // count + 1.
    if (width > 65535 || height > 65535 || columns * rows > 65000) return usage();

    std::vector<Coded> tiles(std::size_t(columns) * rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            QImage tile(tileSide, tileSide, QImage::Format_RGB888);
            // min() repeats the last column and row: with a width of 1000 and tiles of 512, the
            // second tile reads column 999 from its x = 487 on.
            for (int y = 0; y < tileSide; ++y)
                for (int x = 0; x < tileSide; ++x)
                    tile.setPixel(x, y,
                                  picture.pixel(std::min(column * tileSide + x, width - 1),
                                                std::min(row * tileSide + y, height - 1)));
            if (!encodeTile(tile, quality, tiles[std::size_t(row) * columns + column])) return 1;
        }
    }

    // Items: 1 the grid, 2.. the tiles. Properties: 1 the tiles' ispe, 2 the grid's ispe,
    // 3 colr (when written), then irot, then each distinct hvcC.
    std::vector<Bytes> hvcCs;
    // For each tile, in order, the index in hvcCs of its configuration; equal boxes are stored
    // once and shared.
    std::vector<unsigned> hvcCOf;
    for (const Coded& tile : tiles) {
        std::size_t i = 0;
        while (i < hvcCs.size() && hvcCs[i] != tile.hvcC) ++i;
        if (i == hvcCs.size()) hvcCs.push_back(tile.hvcC);
        hvcCOf.push_back(unsigned(i));
    }
    if (!profile.isEmpty()) {
        // A 'colr' box of type 'prof' in place of the encoder's: the same property for all.
        QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
        // 100 bytes in all, less than the 128-byte header that starts an ICC profile. The box
        // around it stays well formed, since close() counts what is really there.
        if (profile == "broken") icc = icc.left(60) + QByteArray(40, '\x5a');
        Writer box;
        box.box("colr"), box.type("prof");
        box.out.insert(box.out.end(), icc.begin(), icc.end());
        box.close();
        for (Coded& tile : tiles) tile.colr = box.out;
    }
    // The first tile's colr stands for all of them, as they are coded with the same settings or
    // were just given the same box. There is at least one tile, because the picture is not null.
    const bool colr = !tiles[0].colr.empty();
    const unsigned irotIndex = colr ? 4 : 3;
    // Properties are numbered from 1 by their place in ipco. With colr and a rotation, irot is 4
    // and the first hvcC 5; with neither, the first hvcC is 3. A change to the order in ipco has
    // to be made here too.
    const unsigned firstHvcC = rotation ? irotIndex + 1 : irotIndex;
    const auto count = unsigned(tiles.size());

    // mdatData is the file offset of the first tile's bytes. It only changes the values in iloc,
    // whose fields have a fixed width, so the box is as long for 0 as for the real offset.
    const auto writeMeta = [&](Writer& w, std::uint32_t mdatData) {
        w.fullBox("meta", 0, 0);
        w.fullBox("hdlr", 0, 0), w.u32(0), w.type("pict"), w.u32(0), w.u32(0), w.u32(0), w.u8(0),
            w.close();
        w.fullBox("pitm", 0, 0), w.u16(1), w.close();
        w.fullBox("iinf", 0, 0), w.u16(count + 1);
        // The grid's entry: id, no protection, type and an empty name. The tiles' entries below
        // differ in their flag 1, which marks an item as hidden.
        w.fullBox("infe", 2, 0), w.u16(1), w.u16(0), w.type("grid"), w.u8(0), w.close();
        for (unsigned i = 0; i < count; ++i)
            w.fullBox("infe", 2, 1), w.u16(i + 2), w.u16(0), w.type("hvc1"), w.u8(0), w.close();
        w.close();
        // 'dimg' says that item 1 is made from the tiles, and the order of the ids decides where
        // each tile lands in the grid.
        w.fullBox("iref", 0, 0), w.box("dimg"), w.u16(1), w.u16(count);
        for (unsigned i = 0; i < count; ++i) w.u16(i + 2);
        w.close(), w.close();
        w.box("iprp"), w.box("ipco");
        w.fullBox("ispe", 0, 0), w.u32(tileSide), w.u32(tileSide), w.close();
        w.fullBox("ispe", 0, 0), w.u32(width), w.u32(height), w.close();
        if (colr) w.bytes(tiles[0].colr);
        // irot counts quarter turns anticlockwise in two bits: 270 is stored as 3, and the mask
        // folds 450 to 1.
        if (rotation) w.box("irot"), w.u8((rotation / 90) & 3), w.close();
        for (const Bytes& hvcC : hvcCs) w.bytes(hvcC);
        w.close();
        w.fullBox("ipma", 0, 1), w.u32(count + 1);  // 16-bit indices
        // The count has to match the indices that follow: the grid's ispe, then colr and irot when
        // present. The top bit, 0x8000, marks a property as essential, so 0x8003 is property 3,
        // essential.
        w.u16(1), w.u8(1 + colr + (rotation != 0)), w.u16(2);
        if (colr) w.u16(0x8000 | 3);
        if (rotation) w.u16(0x8000 | irotIndex);
        for (unsigned i = 0; i < count; ++i) {
            // A tile takes its own hvcC, then the ispe that all the tiles share, then colr.
            w.u16(i + 2), w.u8(2 + colr), w.u16(0x8000 | (firstHvcC + hvcCOf[i])), w.u16(1);
            if (colr) w.u16(0x8000 | 3);
        }
        w.close(), w.close();
        // The grid's description, 8 bytes: version, flags 0 for 16-bit sizes, rows and columns
        // each less one, and the size of the picture, which cuts off the padding at the right and
        // bottom.
        w.box("idat"), w.u8(0), w.u8(0), w.u8(rows - 1), w.u8(columns - 1), w.u16(width),
            w.u16(height), w.close();
        // 0x44 gives offsets and lengths four bytes each; 0x00 leaves out the base offset and the
        // extent index.
        w.fullBox("iloc", 1, 0), w.u8(0x44), w.u8(0x00), w.u16(count + 1);
        // Construction method 1 counts from the start of idat, where the grid's 8 bytes stand; the
        // tiles below use method 0, offsets in the file.
        w.u16(1), w.u16(1), w.u16(0), w.u16(1), w.u32(0), w.u32(8);  // in idat
        std::uint32_t at = mdatData;
        for (unsigned i = 0; i < count; ++i) {
            w.u16(i + 2), w.u16(0), w.u16(0), w.u16(1), w.u32(at),
                w.u32(std::uint32_t(tiles[i].data.size()));
            // The next tile starts where this one ends, which holds only while mdat below is
            // written in the same order with nothing in between.
            at += std::uint32_t(tiles[i].data.size());
        }
        w.close(), w.close();
    };
    // The grid has one byte each for rows - 1 and columns - 1, so 256 is the most it can say.
    if (rows > 256 || columns > 256) return usage();
    Writer w;
    w.box("ftyp"), w.type("heic"), w.u32(0), w.type("mif1"), w.type("heic"), w.close();
    Writer sizing;
    writeMeta(sizing, 0);
    // At this point w holds the 24 bytes of ftyp. With a meta of 500 bytes the tiles' data starts
    // at 24 + 500 + 8 = 532, the 8 being mdat's header.
    writeMeta(w, std::uint32_t(w.out.size() + sizing.out.size() + 8));
    w.box("mdat");
    for (const Coded& tile : tiles) w.bytes(tile.data);
    w.close();
    QFile file(args[3]);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(w.out.data()), qint64(w.out.size())) !=
            qint64(w.out.size())) {
        std::fprintf(stderr, "heif_grid_fixture: cannot write %s\n", qPrintable(args[3]));
        return 1;
    }
    return 0;
}
