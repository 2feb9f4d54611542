// The words every format's handler shares: the byte readers (from byte_order.h), how whole a
// file is and what its header declares.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>

#include "core/result.h"
#include "imageio/byte_order.h"
#include "imageio/picture_format.h"

namespace ordelux {

// A file's bytes one at a time from a position on, read in pieces: a header walk that skips
// stray bytes byte by byte costs one read a piece, not one a byte.
class ByteCursor {
  public:
    ByteCursor(QIODevice& file, qint64 at) : file_(file), at_(at) {}
    // The next byte, or -1 at the file's end.
    int next();
    // Passes over `count` bytes (none when negative).
    void skip(qint64 count);
    qint64 at() const { return at_ - (piece_.size() - used_); }

  private:
    QIODevice& file_;
    qint64 at_;  // where the next piece begins
    QByteArray piece_;
    qsizetype used_ = 0;
};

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
