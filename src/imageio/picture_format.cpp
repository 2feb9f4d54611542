// What kind of picture a file holds, told from its first bytes, and what its header declares.
#include "imageio/picture_format.h"

#include "imageio/formats/bmp_format.h"
#include "imageio/formats/gif_format.h"
#include "imageio/formats/png_format.h"

namespace ordelux {

// Tells a picture's format from its leading bytes, then maps a format to Qt's name for it or to
// the walk that judges its structure. Data matching no signature, empty data included, ends as
// None.
PictureFormat detectFormat(const QByteArray& d) {
    if (d.startsWith("GIF87a") || d.startsWith("GIF89a")) return PictureFormat::Gif;
    if (d.startsWith("BM")) return isBmpHeader(d) ? PictureFormat::Bmp : PictureFormat::None;
    // The size test must come first, as it guards the three indexed bytes; the casts keep 0xFF
    // from comparing as -1 where char is signed.
    if (d.size() >= 3 && std::uint8_t(d[0]) == 0xFF && std::uint8_t(d[1]) == 0xD8 &&
        std::uint8_t(d[2]) == 0xFF)
        return PictureFormat::Jpeg;
    if (d.startsWith("\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
    // RIFF also holds other media such as WAV, so the form type at byte 8, past the length field,
    // decides.
    if (d.size() >= 16 && d.startsWith("RIFF") && d.mid(8, 4) == "WEBP") return PictureFormat::WebP;
    return PictureFormat::None;
}

const char* qtFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Gif:
            return "gif";
        case PictureFormat::Bmp:
            return "bmp";
        case PictureFormat::Jpeg:
            return "jpeg";
        case PictureFormat::Png:
            return "png";
        case PictureFormat::WebP:
            return "webp";
        case PictureFormat::None:
            break;
    }
    return "";
}

DeclaredPicture examineStructure(PictureFormat format, const QByteArray& data) {
    switch (format) {
        case PictureFormat::Gif:
            return examineGif(data);
        case PictureFormat::Bmp:
            return examineBmp(data);
        case PictureFormat::Png:
            return examinePng(data);
        case PictureFormat::Jpeg:
        case PictureFormat::WebP:
        case PictureFormat::None:
            break;
    }
    // Not walked: the default 0 x 0 and Whole passes refusalOf, so it proves nothing about the
    // data.
    return {};
}

}  // namespace ordelux
