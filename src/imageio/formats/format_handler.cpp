// One handler per picture format, and the table that tells them apart by their signatures.
#include "imageio/formats/format_handler.h"

#include <array>
#include <cstdlib>

#include "imageio/formats/bmp_format.h"
#include "imageio/formats/gif_format.h"
#include "imageio/formats/heif_format.h"
#include "imageio/formats/jpeg_format.h"
#include "imageio/formats/jxl_format.h"
#include "imageio/formats/png_format.h"
#include "imageio/formats/tiff_format.h"
#include "imageio/formats/webp_format.h"
#include "imageio/picture_orientation.h"

namespace ordelux {

namespace {

const std::array<const FormatHandler*, 8> kHandlers{&kGifHandler, &kBmpHandler,  &kJpegHandler,
                                                    &kPngHandler, &kWebPHandler, &kHeifHandler,
                                                    &kJxlHandler, &kTiffHandler};

}  // namespace

void warnOfColour(ColourVerdict verdict, const PictureLoadOptions& options) {
    if (!options.warn) return;
    if (verdict == ColourVerdict::Ignored) options.warn(PictureWarning::ColourProfileIgnored);
    if (verdict == ColourVerdict::ToneMappedPrimariesAssumed)
        options.warn(PictureWarning::HdrPrimariesAssumed);
}

Result<QImage> withColourWarning(Result<SrgbPicture> decoded, const PictureLoadOptions& options) {
    if (!decoded.ok()) return Result<QImage>::failure(decoded.error);
    warnOfColour(decoded.value.colour, options);
    return applyOrientation(std::move(decoded.value.image), decoded.value.orientation);
}

const FormatHandler* handlerFor(const QByteArray& start) {
    for (const FormatHandler* handler : kHandlers)
        if (handler->detect(start)) return handler;
    return nullptr;
}

const FormatHandler& handlerOf(PictureFormat format) {
    for (const FormatHandler* handler : kHandlers)
        if (handler->format == format) return *handler;
    std::abort();  // None has no handler: the caller tells it apart first
}

}  // namespace ordelux
