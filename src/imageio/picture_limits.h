// How large a picture may be: the side and area limits every decoder is held to.
#pragma once

#include <QSize>
#include <QString>
#include <cstdint>

#include "imageio/picture_reasons.h"

namespace ordelux {

// The square side whose area bounds every picture; target sizes are held to it too.
inline constexpr int kMaxPictureSide = 16384;
// A panorama may be longer on one side, as long as its area stays within the square.
inline constexpr int kMaxPictureLongSide = 65535;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t(kMaxPictureSide) * kMaxPictureSide;

// More scans of a JPEG than this take seconds without making a better picture: real encoders
// write at most a few dozen.
inline constexpr int kMaxJpegScans = 100;

inline bool pictureSizeAllowed(std::int64_t width, std::int64_t height) {
    return width <= kMaxPictureLongSide && height <= kMaxPictureLongSide &&
           width * height <= kMaxPicturePixels;
}

inline Failure tooLargeReason(std::int64_t width, std::int64_t height) {
    return reason::tooLarge(LoadError::TooLargePicture, width, height);
}

}  // namespace ordelux
