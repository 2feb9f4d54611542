// What every format's handler shares: the warning of what became of a picture's colours.
#include "imageio/formats/format_handler.h"

#include "imageio/codec_library.h"
#include "imageio/picture_orientation.h"

namespace ordelux {

// Maps a decode's colour verdict to at most one warning for the caller; a verdict other than the
// two tested here passes silently.
void warnOfColour(ColourVerdict verdict, const PictureLoadOptions& options) {
    // The callback may be unset; the verdict is then dropped and the load goes on.
    if (!options.warn) return;
    if (verdict == ColourVerdict::Ignored) options.warn(PictureWarning::ColourProfileIgnored);
    if (verdict == ColourVerdict::ToneMappedPrimariesAssumed)
        options.warn(PictureWarning::HdrPrimariesAssumed);
}

Result<QImage> withColourWarning(Result<SrgbPicture> decoded, const PictureLoadOptions& options) {
    if (!decoded.ok()) return Result<QImage>::failure(decoded.error);
    // Tested before the warning and the turn, so this case ends as a failure with no warning told.
    if (decoded.value.colour == ColourVerdict::LibraryMissing)
        return Result<QImage>::failure(codecLibraryMissing(colourLibraryFailure()));
    warnOfColour(decoded.value.colour, options);
    return applyOrientation(std::move(decoded.value.image), decoded.value.orientation);
}

}  // namespace ordelux
