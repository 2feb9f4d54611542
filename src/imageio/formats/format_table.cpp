// The table of the formats' handlers, which tells them apart by their signatures.
#include "imageio/formats/format_table.h"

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

namespace ordelux {

namespace {

const std::array<const FormatHandler*, 8> kHandlers{&kGifHandler, &kBmpHandler,  &kJpegHandler,
                                                    &kPngHandler, &kWebPHandler, &kHeifHandler,
                                                    &kJxlHandler, &kTiffHandler};

}  // namespace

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
