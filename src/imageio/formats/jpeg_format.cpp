// JPEG: its signature, the frame header and EXIF turn found by walking its segments, and the
// decode through libjpeg-turbo, turned upright.
#include "imageio/formats/jpeg_format.h"

#include "imageio/decoders/jpeg_decoder.h"
#include "imageio/formats/picture_structure.h"
#include "imageio/picture_orientation.h"

namespace ordelux {

namespace {

bool detectJpeg(const QByteArray& d) {
    return d.size() >= 3 && std::uint8_t(d[0]) == 0xFF && std::uint8_t(d[1]) == 0xD8 &&
           std::uint8_t(d[2]) == 0xFF;
}

// The frame header of a JPEG and its EXIF orientation, found by walking its segments from the
// start to the scan, as the decoder reads them: the first EXIF block naming a turn decides.
// Turning it upright may take a second picture: eight bytes a pixel at the peak.
void readJpegHeader(QIODevice& file, const QByteArray&, PictureHeader& header) {
    header.loadBytesPerPixel = 8;
    qint64 at = 2;
    for (int segments = 0; segments < 1000; ++segments) {
        if (!file.seek(at)) return;
        const QByteArray head = file.read(9);
        if (head.size() < 4 || std::uint8_t(head[0]) != 0xFF) return;
        const int marker = std::uint8_t(head[1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return;  // the scan: every header is behind
        const qint64 length = be16(head, 2);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && head.size() == 9) header.size = QSize(int(be16(head, 7)), int(be16(head, 5)));
        if (marker == 0xE1 && header.orientation == 1 && length > 2) {
            const QByteArray exif = file.read(length - 2 - (head.size() - 4));
            const QByteArray block = head.mid(4) + exif;
            header.orientation =
                exifOrientation(reinterpret_cast<const unsigned char*>(block.constData()),
                                std::size_t(block.size()));
        }
        at += 2 + length;
    }
}

Result<QImage> loadJpeg(const QByteArray& data, const PictureLoadOptions& options) {
    Result<JpegPicture> decoded =
        decodeJpeg(data, JpegDecodeOptions{options.scaleDenominator, nullptr, options.threads});
    if (!decoded.ok()) return Result<QImage>::failure(decoded.error);
    warnOfColour(decoded.value.colour, options);
    return applyOrientation(std::move(decoded.value.image), decoded.value.orientation);
}

}  // namespace

const FormatHandler kJpegHandler{PictureFormat::Jpeg, detectJpeg, readJpegHeader, loadJpeg};

}  // namespace ordelux
