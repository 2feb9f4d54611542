// JPEG: its signature, the frame header and EXIF turn found by walking its segments, and the
// decode through libjpeg-turbo, turned upright.
#include "imageio/formats/jpeg_format.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/saturating.h"
#include "imageio/decoders/jpeg_decoder.h"
#include "imageio/formats/picture_structure.h"
#include "imageio/picture_orientation.h"

namespace ordelux {

namespace {

bool detectJpeg(const QByteArray& d) {
    return d.size() >= 3 && std::uint8_t(d[0]) == 0xFF && std::uint8_t(d[1]) == 0xD8 &&
           std::uint8_t(d[2]) == 0xFF;
}

// libjpeg's rows of samples beside the coefficients (its main buffer and upsampling, a few
// rows of each component), generously.
constexpr std::int64_t kWorkingBytesPerColumn = 128;

// The bytes of every coefficient of the frame's components, as libjpeg keeps them for a file
// of several scans: each component's blocks, padded to whole MCUs, 64 coefficients of 2 bytes.
std::int64_t coefficientBytes(std::int64_t width, std::int64_t height,
                              const std::vector<std::pair<int, int>>& sampling) {
    int mostAcross = 1;
    int mostDown = 1;
    for (const auto& [across, down] : sampling) {
        mostAcross = std::max(mostAcross, across);
        mostDown = std::max(mostDown, down);
    }
    const auto blocks = [](std::int64_t side, int factor, int most) {
        const std::int64_t inBlocks = (side * factor + 8 * most - 1) / (8 * most);
        return (inBlocks + factor - 1) / factor * factor;
    };
    std::int64_t bytes = 0;
    for (const auto& [across, down] : sampling)
        bytes = saturatingAdd(bytes, saturatingMul(blocks(width, across, mostAcross) *
                                                       blocks(height, down, mostDown),
                                                   128));
    return bytes;
}

// The frame header of a JPEG and its EXIF orientation, found by walking its markers from the
// start to the first scan exactly as libjpeg does: bytes before a marker that are no marker
// (stray bytes, FF 00 pairs, FF fill) are passed over, and the first frame header decides, as
// libjpeg refuses a second. The first EXIF block naming a turn decides the turn.
// At the peak: the picture and its turned copy, eight bytes a pixel; a file of several scans
// (a progressive one, or one whose first scan holds fewer components than its frame) also
// keeps the coefficients of the whole picture while it decodes, however far it is shrunk.
void readJpegHeader(QIODevice& file, const QByteArray&, PictureHeader& header) {
    header.loadBytesPerPixel = 8;
    ByteCursor cursor(file, 2);
    const auto twoBytes = [&cursor] {
        const int high = cursor.next();
        const int low = cursor.next();
        return high < 0 || low < 0 ? -1 : high << 8 | low;
    };
    bool sawFrame = false;
    bool progressive = false;
    std::vector<std::pair<int, int>> sampling;  // each component's factors across and down
    for (;;) {
        int c = cursor.next();
        while (c >= 0 && c != 0xFF) c = cursor.next();
        do c = cursor.next();
        while (c == 0xFF);
        if (c < 0) return;
        if (c == 0x00) continue;  // a stuffed zero: no marker
        const int marker = c;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD8 || marker == 0xD9) return;  // a second start, or the end: no scan
        const int length = twoBytes();
        if (length < 0) return;
        const qint64 rest = length - 2;  // libjpeg takes a length below 2 as no contents
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (marker == 0xDA) {
            // The first scan: a frame it does not hold whole comes in several scans.
            const int components = cursor.next();
            if (sawFrame && components >= 0 && (progressive || components < int(sampling.size())))
                header.unscaledLoadBytes =
                    saturatingAdd(coefficientBytes(header.size.width(), header.size.height(),
                                                   sampling),
                                  kWorkingBytesPerColumn * header.size.width());
            return;
        }
        if (frame && !sawFrame && rest >= 6) {
            sawFrame = true;
            cursor.next();  // sample precision
            const int height = twoBytes();
            const int width = twoBytes();
            const int components = cursor.next();
            if (components < 0) return;
            header.size = QSize(width, height);
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            qint64 read = 6;
            for (int i = 0; i < components && read + 3 <= rest; ++i, read += 3) {
                cursor.next();  // component id
                const int factors = cursor.next();
                cursor.next();  // quantisation table
                if (factors < 0) return;
                sampling.emplace_back(std::max(1, factors >> 4), std::max(1, factors & 15));
            }
            cursor.skip(rest - read);
            continue;
        }
        if (marker == 0xE1 && header.orientation == 1 && rest > 0) {
            QByteArray exif;
            exif.reserve(qsizetype(rest));
            for (qint64 i = 0; i < rest; ++i) {
                const int b = cursor.next();
                if (b < 0) break;
                exif += char(b);
            }
            header.orientation = readExif(reinterpret_cast<const unsigned char*>(exif.constData()),
                                          std::size_t(exif.size()))
                                     .orientation;
            continue;
        }
        cursor.skip(rest);
    }
}

Result<QImage> loadJpeg(const QByteArray& data, const PictureLoadOptions& options) {
    Result<JpegPicture> decoded =
        decodeJpeg(data, JpegDecodeOptions{options.scaleDenominator, nullptr, options.threads,
                                           options.memoryCeiling});
    if (!decoded.ok()) return Result<QImage>::failure(decoded.error);
    return withColourWarning(
        Result<SrgbPicture>::success(
            {std::move(decoded.value.image), decoded.value.colour, decoded.value.orientation}),
        options);
}

}  // namespace

const FormatHandler kJpegHandler{PictureFormat::Jpeg, detectJpeg, readJpegHeader, loadJpeg};

}  // namespace ordelux
