// What every format's handler shares: how a walked structure is judged, and the cursor the
// header walks read with.
#include "imageio/formats/picture_structure.h"

#include <algorithm>

#include "imageio/picture_limits.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

Failure refusalOf(const DeclaredPicture& declared) {
    switch (declared.completeness) {
        case Completeness::Whole:
            break;
        case Completeness::CutShort:
            return reason::kIncomplete;
        case Completeness::Damaged:
            return reason::kCorrupt;
        case Completeness::NotPicture:
            return reason::kUnknownFormat;
    }
    // examinePng stops early at an oversized header and still leaves it Whole, so this check is
    // what refuses such a file.
    if (!pictureSizeAllowed(declared.width, declared.height))
        return tooLargeReason(declared.width, declared.height);
    return {};
}

int ByteCursor::next() {
    if (used_ == piece_.size()) {
        constexpr qint64 kPieceBytes = 4096;
        // Sought before each piece because skip() only moves at_, never the device.
        if (!file_.seek(at_)) return -1;
        piece_ = file_.read(kPieceBytes);
        used_ = 0;
        at_ += piece_.size();
        if (piece_.isEmpty()) return -1;
    }
    // Unsigned first: a plain 0xFF byte could otherwise come out as -1, the end mark.
    return std::uint8_t(piece_[used_++]);
}

void ByteCursor::skip(qint64 count) {
    if (count <= 0) return;
    const qint64 inPiece = std::min<qint64>(count, piece_.size() - used_);
    used_ += qsizetype(inPiece);
    if (inPiece == count) return;
    // at_ already lies past the piece, so only the rest is added: with 10 bytes unread, skipping
    // 100 moves it by 90.
    at_ += count - inPiece;
    piece_.clear();
    used_ = 0;
}

}  // namespace ordelux
