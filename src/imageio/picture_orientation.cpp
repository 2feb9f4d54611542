// A camera's EXIF: the orientation read from its tag and applied to the decoded picture, and the
// colour space its Exif directory marks.
#include "imageio/picture_orientation.h"

#include <QByteArray>
#include <QTransform>
#include <cstdint>
#include <cstring>
#include <optional>

#include "imageio/byte_order.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

namespace {

constexpr std::uint32_t kOrientationTag = 0x0112;
constexpr std::uint32_t kExifDirectoryTag = 0x8769;
constexpr std::uint32_t kColorSpaceTag = 0xA001;
constexpr std::uint32_t kInteroperabilityDirectoryTag = 0xA005;
constexpr std::uint32_t kInteroperabilityIndexTag = 0x0001;
constexpr std::uint32_t kUncalibrated = 0xFFFF;

constexpr std::uint32_t kAscii = 2, kShort = 3, kLong = 4, kDirectory = 13;

// The TIFF structure of an EXIF block, every read checked against its length.
class ExifReader {
  public:
    ExifReader(const unsigned char* tiff, std::size_t length, bool little)
        : tiff_(tiff), length_(length), little_(little) {}

    // Calls `visit(tag, entry offset)` for each whole entry of the directory at `directory`;
    // a directory that runs past the end is read up to its last whole entry.
    template <typename Visit>
    void entries(std::uint64_t directory, Visit visit) const {
        if (directory + 2 > length_) return;
        const std::uint32_t count = u16(std::size_t(directory));
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t entry = directory + 2 + std::uint64_t(i) * 12;
            if (entry + 12 > length_) return;
            if (!visit(u16(std::size_t(entry)), std::size_t(entry))) return;
        }
    }
    std::uint32_t type(std::size_t entry) const { return u16(entry + 2); }
    std::uint32_t count(std::size_t entry) const { return u32(entry + 4); }
    // A single SHORT or LONG value; nullopt for any other type or count.
    std::optional<std::uint32_t> number(std::size_t entry) const {
        if (count(entry) != 1) return std::nullopt;
        if (type(entry) == kShort) return u16(entry + 8);
        if (type(entry) == kLong) return u32(entry + 8);
        return std::nullopt;
    }
    // Where a directory named by a pointer entry (a LONG or an IFD) lies; 0 for none.
    std::uint64_t directoryAt(std::size_t entry) const {
        if (count(entry) != 1 || (type(entry) != kLong && type(entry) != kDirectory)) return 0;
        return u32(entry + 8);
    }
    // An ASCII value of up to four bytes, held in the entry itself, without its closing NUL.
    QByteArray shortText(std::size_t entry) const {
        const std::uint32_t n = count(entry);
        if (type(entry) != kAscii || n == 0 || n > 4) return {};
        QByteArray text(reinterpret_cast<const char*>(tiff_ + entry + 8), qsizetype(n));
        if (text.endsWith('\0')) text.chop(1);
        return text;
    }

  private:
    std::uint32_t u16(std::size_t at) const {
        return little_ ? le16(tiff_ + at) : be16(tiff_ + at);
    }
    std::uint32_t u32(std::size_t at) const {
        return little_ ? le32(tiff_ + at) : be32(tiff_ + at);
    }
    const unsigned char* tiff_;
    std::size_t length_;
    bool little_;
};

}  // namespace

ExifFacts readExif(const unsigned char* data, std::size_t size) {
    ExifFacts facts;
    // JPEG's APP1 starts with "Exif\0\0"; PNG's eXIf and WebP's EXIF chunks hold the TIFF
    // structure alone, though some writers put the prefix there too.
    const std::size_t kTiff = size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0 ? 6 : 0;
    if (size < kTiff + 8) return facts;
    const unsigned char* tiff = data + kTiff;
    const std::size_t length = size - kTiff;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return facts;
    const ExifReader exif(tiff, length, little);
    const std::uint64_t first = little ? le32(tiff + 4) : be32(tiff + 4);

    bool orientationSeen = false;
    std::uint64_t exifDirectory = 0;
    exif.entries(first, [&](std::uint32_t tag, std::size_t entry) {
        if (tag == kOrientationTag && !orientationSeen) {
            // A SHORT, as EXIF says; some writers store it as a LONG, which readers apply too.
            orientationSeen = true;
            const std::optional<std::uint32_t> value = exif.number(entry);
            if (value && *value >= 1 && *value <= 8) facts.orientation = int(*value);
        } else if (tag == kExifDirectoryTag && exifDirectory == 0) {
            exifDirectory = exif.directoryAt(entry);
        }
        return true;
    });
    // A pointer back at the first directory names no Exif directory of its own.
    if (exifDirectory == 0 || exifDirectory == first) return facts;

    std::optional<std::uint32_t> colourSpace;
    std::uint64_t interoperability = 0;
    exif.entries(exifDirectory, [&](std::uint32_t tag, std::size_t entry) {
        if (tag == kColorSpaceTag && !colourSpace) colourSpace = exif.number(entry).value_or(0);
        if (tag == kInteroperabilityDirectoryTag && interoperability == 0)
            interoperability = exif.directoryAt(entry);
        return true;
    });
    if (colourSpace != kUncalibrated || interoperability == 0 || interoperability == first ||
        interoperability == exifDirectory)
        return facts;
    exif.entries(interoperability, [&](std::uint32_t tag, std::size_t entry) {
        if (tag != kInteroperabilityIndexTag) return true;
        facts.adobeRgb = exif.shortText(entry) == "R03";
        return false;
    });
    return facts;
}

Result<QImage> applyOrientation(QImage picture, int orientation) {
    if (orientation <= 1 || orientation > 8) return Result<QImage>::success(std::move(picture));
    // Taken now, since cases 2 to 4 move the picture away before a failure needs its size.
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
            // Pixel (x, y) goes to (height-1-y, x), then mirrored to (y, x): rows and columns
            // swapped.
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
