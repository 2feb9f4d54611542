// libwebp's encoder for the loader's tests, apart from crafted_pictures.cpp: a test program that
// looks at which libraries the loader opens links no libwebp of its own.
#include <webp/encode.h>

#include "crafted_pictures.h"

namespace ordelux {

QByteArray losslessWebP(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    std::uint8_t* output = nullptr;
    const std::size_t size = WebPEncodeLosslessBGRA(argb.constBits(), argb.width(), argb.height(),
                                                    int(argb.bytesPerLine()), &output);
    QByteArray bytes(reinterpret_cast<const char*>(output), qsizetype(size));
    WebPFree(output);
    return bytes;
}

}  // namespace ordelux
