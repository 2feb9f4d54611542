// A camera's EXIF orientation: read from the tag, applied to the decoded picture.
#include "imageio/picture_orientation.h"

#include <QTransform>
#include <cstdint>
#include <cstring>

#include "imageio/byte_order.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

int exifOrientation(const unsigned char* data, std::size_t size) {
    // JPEG's APP1 starts with "Exif\0\0"; PNG's eXIf and WebP's EXIF chunks hold the TIFF
    // structure alone, though some writers put the prefix there too.
    const std::size_t kTiff = size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0 ? 6 : 0;
    if (size < kTiff + 8) return 1;
    const unsigned char* tiff = data + kTiff;
    const std::size_t length = size - kTiff;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    const auto u16 = [&](std::size_t at) { return little ? le16(tiff + at) : be16(tiff + at); };
    const auto u32 = [&](std::size_t at) { return little ? le32(tiff + at) : be32(tiff + at); };
    const std::uint64_t directory = u32(4);
    if (directory + 2 > length) return 1;
    const std::uint32_t entries = u16(std::size_t(directory));
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = directory + 2 + std::uint64_t(i) * 12;
        if (entry + 12 > length) return 1;
        const std::size_t at = std::size_t(entry);
        if (u16(at) != 0x0112) continue;
        // A SHORT, as EXIF says; some writers store it as a LONG, which readers apply too.
        const std::uint32_t type = u16(at + 2);
        if (type != 3 && type != 4) return 1;
        const std::uint32_t value = type == 3 ? u16(at + 8) : u32(at + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

Result<QImage> applyOrientation(QImage picture, int orientation) {
    if (orientation <= 1 || orientation > 8) return Result<QImage>::success(std::move(picture));
    const QSize size = picture.size();
    // Orientations 5 to 8 turn the picture a quarter; 2, 4, 5 and 7 also mirror it.
    QImage turned;
    switch (orientation) {
        case 2:
            turned = std::move(picture).mirrored(true, false);
            break;
        case 3:
            turned = std::move(picture).mirrored(true, true);
            break;
        case 4:
            turned = std::move(picture).mirrored(false, true);
            break;
        case 5:
            turned = picture.transformed(QTransform().rotate(90)).mirrored(true, false);
            break;
        case 6:
            turned = picture.transformed(QTransform().rotate(90));
            break;
        case 7:
            turned = picture.transformed(QTransform().rotate(270)).mirrored(true, false);
            break;
        case 8:
            turned = picture.transformed(QTransform().rotate(270));
            break;
    }
    if (turned.isNull()) return Result<QImage>::failure(reason::outOfMemory(size));
    return Result<QImage>::success(std::move(turned));
}

}  // namespace ordelux
