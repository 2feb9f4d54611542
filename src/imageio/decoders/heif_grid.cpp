// The grid of a HEIF primary image, read from the file's boxes.
#include "imageio/decoders/heif_grid.h"

#include <algorithm>
#include <map>

namespace ordelux {

namespace {

// Big-endian numbers read within [at, end): any read past the end leaves it failed.
struct Reader {
    // Held by reference, so the array must outlive the Reader; positions are offsets into this
    // whole array, not into the box being read.
    const QByteArray& d;
    qsizetype at;
    qsizetype end;
    bool ok = true;

    std::uint64_t number(int bytes) {
        // A failure sticks: later reads give 0 and do not move, so callers may read several fields
        // and test `ok` once. Zero bytes is a valid read of 0, which itemData relies on for fields
        // its box leaves out. Above 8 bytes the value would not fit.
        if (!ok || bytes < 0 || bytes > 8 || end - at < bytes) {
            ok = false;
            return 0;
        }
        std::uint64_t value = 0;
        // The cast keeps bytes of 0x80 and up from being sign-extended where char is signed. Bytes
        // 01 02 give 1 << 8 | 2 = 258.
        for (int i = 0; i < bytes; ++i) value = value << 8 | std::uint8_t(d[at + i]);
        at += bytes;
        return value;
    }
    std::uint32_t u8() { return std::uint32_t(number(1)); }
    std::uint32_t u16() { return std::uint32_t(number(2)); }
    std::uint32_t u32() { return std::uint32_t(number(4)); }
    QByteArray type() {
        if (!ok || end - at < 4) {
            ok = false;
            return {};
        }
        at += 4;
        return d.mid(at - 4, 4);
    }
};

// One box, its header already read. `body` and `end` are offsets into the array it was read from,
// with `end` one past its last byte.
struct Box {
    QByteArray type;
    qsizetype body = 0;  // where its contents start
    qsizetype end = 0;
};

// The boxes from `from` to `to`, as far as they read whole; nullopt when one runs past `to`.
std::optional<std::vector<Box>> boxesIn(const QByteArray& d, qsizetype from, qsizetype to) {
    std::vector<Box> boxes;
    while (from < to) {
        Reader r{d, from, to};
        std::uint64_t size = r.u32();
        const QByteArray type = r.type();
        // A size of 1 means the real size follows the type in 8 bytes; 0 means the box runs to the
        // end of its container.
        if (size == 1)
            size = r.number(8);
        else if (size == 0)
            size = std::uint64_t(to - from);
        // The size counts the header too, so it must be at least the 8 or 16 bytes just read. That
        // also makes each round move forward: a size of 4 would otherwise put the body beyond the
        // box's own end.
        if (!r.ok || size < std::uint64_t(r.at - from) || size > std::uint64_t(to - from))
            return std::nullopt;
        boxes.push_back({type, r.at, from + qsizetype(size)});
        from += qsizetype(size);
    }
    return boxes;
}

// Gives the single box of this type, or null when it is absent or repeated. The pointer goes into
// `boxes`, which must stay alive and unchanged while it is used.
const Box* find(const std::vector<Box>& boxes, const char* type) {
    const Box* found = nullptr;
    for (const Box& box : boxes) {
        if (box.type != type) continue;
        if (found) return nullptr;  // two where the format allows one: trust neither
        found = &box;
    }
    return found;
}

struct Item {
    QByteArray type;
    qsizetype flagsAt = 0;  // the last byte of its infe box's flags
};

// Fills `items` by item ID. False means a damaged box or an ID given twice, and the map may then
// be partly filled.
bool readItems(const QByteArray& d, const Box& iinf, std::map<std::uint32_t, Item>& items) {
    Reader r{d, iinf.body, iinf.end};
    const std::uint32_t version = r.u8();
    r.number(3);
    // The entry count is skipped, as the entries are walked to the end of the box instead. Its
    // width still matters: it sets where the first entry starts.
    r.number(version == 0 ? 2 : 4);
    if (!r.ok) return false;
    const auto entries = boxesIn(d, r.at, iinf.end);
    if (!entries) return false;
    for (const Box& infe : *entries) {
        if (infe.type != "infe") continue;
        Reader e{d, infe.body, infe.end};
        const std::uint32_t infeVersion = e.u8();
        e.number(3);
        if (infeVersion < 2) continue;  // no item type: not an image
        const std::uint32_t id = infeVersion == 2 ? e.u16() : e.u32();
        e.u16();  // protection
        const QByteArray type = e.type();
        if (!e.ok || items.count(id)) return false;
        // The body opens with one version byte and three of flags, so the last flag byte is at
        // body + 3: for a body at 100, it is 103. withTilesShown later writes there.
        items[id] = {type, infe.body + 3};
    }
    return true;
}

// The items a 'dimg' reference of `from` names, in order; empty when there is none or two.
std::vector<std::uint32_t> derivedFrom(const QByteArray& d, const Box& iref, std::uint32_t from) {
    Reader r{d, iref.body, iref.end};
    const std::uint32_t version = r.u8();
    r.number(3);
    const int idBytes = version == 0 ? 2 : 4;
    if (!r.ok || version > 1) return {};
    const auto references = boxesIn(d, r.at, iref.end);
    if (!references) return {};
    std::vector<std::uint32_t> found;
    int seen = 0;
    for (const Box& reference : *references) {
        Reader e{d, reference.body, reference.end};
        const auto source = std::uint32_t(e.number(idBytes));
        const std::uint32_t count = e.u16();
        // A reference that cannot be read fails the lookup even when it belongs to another item or
        // is of another type.
        if (!e.ok) return {};
        if (reference.type != "dimg" || source != from) continue;
        ++seen;
        for (std::uint32_t i = 0; i < count && e.ok; ++i)
            found.push_back(std::uint32_t(e.number(idBytes)));
        if (!e.ok) return {};
    }
    return seen == 1 ? found : std::vector<std::uint32_t>{};
}

// The bytes of item `id` when they lie in one extent, in the file or in the 'idat' box.
std::optional<QByteArray> itemData(const QByteArray& d, const Box& iloc, const Box* idat,
                                   std::uint32_t id) {
    Reader r{d, iloc.body, iloc.end};
    const std::uint32_t version = r.u8();
    r.number(3);
    const std::uint32_t sizes = r.u8(), more = r.u8();
    // Each byte packs two field widths, high half first: 0x44 means 4-byte offsets and 4-byte
    // lengths. A width may be 0, and then the field reads as 0.
    const int offsetBytes = int(sizes >> 4), lengthBytes = int(sizes & 15);
    const int baseBytes = int(more >> 4), indexBytes = version >= 1 ? int(more & 15) : 0;
    const std::uint32_t count = version < 2 ? r.u16() : r.u32();
    if (version > 2) return std::nullopt;
    // Entries vary in length, so those before the wanted one must be read through in full to find
    // where it starts.
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
        const auto item = std::uint32_t(r.number(version < 2 ? 2 : 4));
        const std::uint32_t method = version >= 1 ? (r.u16() & 15) : 0;
        r.u16();  // data reference
        const std::uint64_t base = r.number(baseBytes);
        const std::uint32_t extents = r.u16();
        std::uint64_t offset = 0, length = 0;
        // Only the last extent's values survive the loop, which is enough because an item with any
        // number of extents but one is refused below.
        for (std::uint32_t e = 0; e < extents && r.ok; ++e) {
            r.number(indexBytes);
            offset = r.number(offsetBytes);
            length = r.number(lengthBytes);
        }
        if (!r.ok) return std::nullopt;
        if (item != id) continue;
        // With base and offset each held to the file's size, their sum cannot wrap round 64 bits.
        if (extents != 1 || length == 0 || base > std::uint64_t(d.size()) ||
            offset > std::uint64_t(d.size()))
            return std::nullopt;
        const std::uint64_t start = base + offset;
        qsizetype from = 0, to = 0;
        // Method 0 counts the start from the beginning of the file, method 1 from the contents of
        // 'idat'.
        if (method == 0) {
            from = 0, to = d.size();
        } else if (method == 1 && idat) {
            from = idat->body, to = idat->end;
        } else {
            return std::nullopt;
        }
        // Subtracting instead of adding start and length avoids overflow. In an 'idat' of 8 bytes,
        // start 4 with length 8 fails, since 8 > 8 - 4.
        if (start > std::uint64_t(to - from) || length > std::uint64_t(to - from) - start)
            return std::nullopt;
        return d.mid(from + qsizetype(start), qsizetype(length));
    }
    return std::nullopt;
}

// How the grid is turned (its 'irot') and whether it or a tile is otherwise transformed: a
// tile turned at all, or a mirror or a crop on either.
struct Transforms {
    int quarterTurns = 0;
    bool other = false;
};
// Goes through the property list of each item in 'ipma', whose entries point by number into the
// boxes of 'ipco'. Nullopt means the boxes could not be relied on, not that there is no transform.
std::optional<Transforms> transformsOf(const QByteArray& d, const Box& iprp, std::uint32_t grid,
                                       const std::vector<std::uint32_t>& tiles) {
    const auto inside = boxesIn(d, iprp.body, iprp.end);
    if (!inside) return std::nullopt;
    const Box* ipco = find(*inside, "ipco");
    const Box* ipma = find(*inside, "ipma");
    if (!ipco || !ipma) return std::nullopt;
    const auto properties = boxesIn(d, ipco->body, ipco->end);
    if (!properties) return std::nullopt;
    Reader r{d, ipma->body, ipma->end};
    const std::uint32_t version = r.u8();
    const auto flags = std::uint32_t(r.number(3));
    const std::uint32_t entries = r.u32();
    Transforms found;
    int turns = 0;
    std::vector<std::uint32_t> seen;
    for (std::uint32_t i = 0; i < entries && r.ok; ++i) {
        const auto item = std::uint32_t(r.number(version < 1 ? 2 : 4));
        const std::uint32_t count = r.u8();
        const bool isGrid = item == grid;
        const bool wanted = isGrid || std::find(tiles.begin(), tiles.end(), item) != tiles.end();
        // An item's properties listed twice: which list libheif heeds is not ours to guess.
        if (wanted && std::find(seen.begin(), seen.end(), item) != seen.end()) return std::nullopt;
        if (wanted) seen.push_back(item);
        for (std::uint32_t a = 0; a < count && r.ok; ++a) {
            // The top bit is a mark, not part of the index, so it is masked off: 0x83 names
            // property 3. Flag bit 0 chooses 15-bit indexes over 7-bit ones.
            const std::uint32_t index = (flags & 1) ? (r.u16() & 0x7FFF) : (r.u8() & 0x7F);
            // Skipped only after the read, so that the reader keeps its place in the list. Index 0
            // names no property, and letting it through would make `index - 1` wrap.
            if (!wanted || index == 0) continue;
            if (index > properties->size()) return std::nullopt;
            const Box& property = (*properties)[index - 1];
            // Only the grid's first 'irot' is recorded as turns. A second one, or one on a tile,
            // falls to the next branch and counts as another transform.
            if (property.type == "irot" && isGrid && ++turns == 1) {
                if (property.end - property.body < 1) return std::nullopt;
                found.quarterTurns = std::uint8_t(d[property.body]) & 3;
            } else if (property.type == "irot" || property.type == "imir" ||
                       property.type == "clap") {
                found.other = true;
            }
        }
    }
    if (!r.ok) return std::nullopt;
    if (turns > 1) found.other = true;
    return found;
}

}  // namespace

// Follows the chain from the primary item to its type, its tiles, its own description and its
// transforms, giving nullopt at the first link that is missing or inconsistent. Every top-level
// box has to read whole, so a file cut off inside a box gives none.
std::optional<HeifGridLayout> heifGridLayoutOf(const QByteArray& d) {
    const auto top = boxesIn(d, 0, d.size());
    if (!top) return std::nullopt;
    const Box* meta = find(*top, "meta");
    if (!meta || meta->end - meta->body < 4) return std::nullopt;
    // The contents of 'meta' open with 4 bytes of version and flags, before its child boxes.
    const auto boxes = boxesIn(d, meta->body + 4, meta->end);
    if (!boxes) return std::nullopt;
    const Box* pitm = find(*boxes, "pitm");
    const Box* iinf = find(*boxes, "iinf");
    const Box* iref = find(*boxes, "iref");
    const Box* iloc = find(*boxes, "iloc");
    const Box* iprp = find(*boxes, "iprp");
    if (!pitm || !iinf || !iref || !iloc || !iprp) return std::nullopt;

    HeifGridLayout layout;
    Reader p{d, pitm->body, pitm->end};
    const std::uint32_t pitmVersion = p.u8();
    p.number(3);
    layout.grid = pitmVersion == 0 ? p.u16() : p.u32();
    std::map<std::uint32_t, Item> items;
    if (!p.ok || !readItems(d, *iinf, items)) return std::nullopt;
    const auto grid = items.find(layout.grid);
    // A primary image that is coded directly, not put together from tiles, ends here.
    if (grid == items.end() || grid->second.type != "grid") return std::nullopt;

    layout.tiles = derivedFrom(d, *iref, layout.grid);
    if (layout.tiles.empty()) return std::nullopt;
    for (const std::uint32_t tile : layout.tiles) {
        const auto item = items.find(tile);
        if (item == items.end() || item->second.type != "hvc1" || tile == layout.grid)
            return std::nullopt;
        // Pushed in step with the tiles, so entry i belongs to `layout.tiles[i]`.
        layout.hiddenFlagAt.push_back(item->second.flagsAt);
    }
    // A tile named twice would be decoded twice into two places: not a picture of tiles.
    std::vector<std::uint32_t> sorted = layout.tiles;
    // Sorting brings equal IDs next to each other for adjacent_find. It is done on a copy because
    // the order of `layout.tiles` must be kept.
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::nullopt;

    const auto description = itemData(d, *iloc, find(*boxes, "idat"), layout.grid);
    if (!description) return std::nullopt;
    Reader g{*description, 0, description->size()};
    const std::uint32_t version = g.u8(), flags = g.u8();
    // Rows and columns are stored less one: a byte of 7 means 8, and the range is 1 to 256.
    layout.rows = int(g.u8()) + 1;
    layout.columns = int(g.u8()) + 1;
    const int sideBytes = (flags & 1) ? 4 : 2;
    const std::uint64_t width = g.number(sideBytes), height = g.number(sideBytes);
    // QSize holds int, so a side above 0x7FFFFFFF would not survive the conversion.
    if (!g.ok || version != 0 || width == 0 || height == 0 || width > 0x7FFFFFFF ||
        height > 0x7FFFFFFF)
        return std::nullopt;
    layout.size = QSize(int(width), int(height));
    // Each cell needs exactly one tile: 8 rows of 6 columns need 48.
    if (std::size_t(layout.rows) * std::size_t(layout.columns) != layout.tiles.size())
        return std::nullopt;

    const auto transforms = transformsOf(d, *iprp, layout.grid, layout.tiles);
    if (!transforms) return std::nullopt;
    layout.quarterTurns = transforms->quarterTurns;
    // Other transforms do not refuse the layout; they are only reported, and the caller must check
    // this before placing tiles by rows and columns alone.
    layout.transformed = transforms->other;
    return layout;
}

// Gives the file with bit 0 of each tile's flag byte cleared and its other bits kept, so 0x01
// becomes 0x00. No byte is added or removed, so the offsets inside the file still hold. `layout`
// must have been read from this same data.
QByteArray withTilesShown(const QByteArray& data, const HeifGridLayout& layout) {
    // QByteArray shares its bytes until one is written, so the caller's data stays as it was.
    QByteArray shown = data;
    for (const qsizetype at : layout.hiddenFlagAt)
        if (at >= 0 && at < shown.size()) shown[at] = char(std::uint8_t(shown[at]) & 0xFE);
    return shown;
}

}  // namespace ordelux
