// The memory a picture's load takes, from what its header declares.
#include "imageio/picture_format.h"

#include <algorithm>

#include "core/saturating.h"

namespace ordelux {

std::int64_t pictureLoadBytes(const PictureHeader& header, int denominator) {
    if (!header.size.isValid() || header.size.isEmpty()) return 0;
    // Each side divided, rounded up, as the JPEG decoder shrinks it; the others load whole.
    const int by = header.format == PictureFormat::Jpeg ? std::max(1, denominator) : 1;
    const std::int64_t pixels = saturatingMul((std::int64_t(header.size.width()) + by - 1) / by,
                                              (std::int64_t(header.size.height()) + by - 1) / by);
    // The picture and its codec's buffers, or the picture and its turned copy after them.
    return std::max(saturatingMul(pixels, header.loadBytesPerPixel),
                    saturatingAdd(saturatingMul(pixels, 4), header.unscaledLoadBytes));
}

}  // namespace ordelux
