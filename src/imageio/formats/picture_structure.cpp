// What every format's handler shares: how a walked structure is judged.
#include "imageio/formats/picture_structure.h"

#include "imageio/picture_limits.h"
#include "imageio/picture_reasons.h"

namespace ordelux {

// Completeness is judged before size, so a cut-short picture 70000 wide is refused as incomplete,
// not as too large.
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
    // The area counts besides the sides: 65535 x 4096 passes, while 65535 x 4097 exceeds 16384
    // squared.
    if (!pictureSizeAllowed(declared.width, declared.height))
        return tooLargeReason(declared.width, declared.height);
    return {};
}

}  // namespace ordelux
