// The words every format's handler shares: the byte readers (from byte_order.h), how whole a
// file is and what its header declares.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/result.h"
#include "imageio/byte_order.h"
#include "imageio/picture_header.h"

namespace ordelux {

// How whole the file is, as far as its structure tells, before any pixel is decoded.
enum class Completeness {
    Whole,
    CutShort,   // the file ends before the structure does
    Damaged,    // the structure is broken
    NotPicture  // the signature fits but nothing of a picture follows
};

// What a GIF, BMP or PNG declares: its size, and whether its structure is whole. JPEG and WebP
// are judged by their own decoders.
struct DeclaredPicture {
    std::int64_t width = 0;
    std::int64_t height = 0;
    Completeness completeness = Completeness::Whole;
};

// Why a file whose structure was walked cannot be decoded: not whole, or beyond the size
// limits; no failure when it may be.
Failure refusalOf(const DeclaredPicture& declared);

}  // namespace ordelux
