// A picture file's format and what its header declares, as the format handlers fill it in and
// the loader, the batch and the decoders weigh it.
#pragma once

#include <QSize>
#include <QtGlobal>
#include <cstdint>

namespace ordelux {

enum class PictureFormat { None, Gif, Bmp, Jpeg, Png, WebP, Heif, Jxl, Tiff };

// What a picture file's header declares: the stored size (before any EXIF turn; invalid when
// unknown), the bytes a pixel takes at the peak of its load, its orientation (1 to 8;
// a JPEG's EXIF or a TIFF's tag), and the file's length in bytes.
struct PictureHeader {
    PictureFormat format = PictureFormat::None;
    QSize size;
    std::int64_t fileBytes = 0;
    int loadBytesPerPixel = 8;
    // Bytes the load takes beside its picture whatever the picture is shrunk to: a JPEG of
    // several scans keeps every coefficient of the whole picture while it decodes.
    std::int64_t unscaledLoadBytes = 0;
    int orientation = 1;
    // The size once turned upright: orientations 5 to 8 turn a quarter.
    QSize uprightSize() const { return orientation >= 5 ? size.transposed() : size; }
};

// The memory the decoding of this file takes at its peak at 1/denominator (a JPEG's shrink on
// load; 1 for the others), from what its header declares: what a batch admits it with, and the
// most its decoders may then take. Saturates; 0 for a header of no size.
std::int64_t pictureLoadBytes(const PictureHeader& header, int denominator = 1);

// How many of a file's first bytes tell its format.
inline constexpr qsizetype kFormatSignatureBytes = 64;

}  // namespace ordelux
