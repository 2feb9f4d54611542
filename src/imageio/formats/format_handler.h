// One handler per picture format: how it is told, what its header declares, how it is loaded.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include "core/result.h"
#include "imageio/colour_profile.h"
#include "imageio/picture_format.h"
#include "imageio/picture_load_options.h"

namespace ordelux {

struct FormatHandler {
    PictureFormat format;
    // Whether a file's first bytes are this format's signature (and, where the format has
    // one, a header that truly is its header).
    bool (*detect)(const QByteArray& start);
    // Fills the size, the orientation and the bytes a pixel of the load from the file's
    // header, without decoding; `start` holds the file's first bytes, the file may be read on.
    void (*readHeader)(QIODevice& file, const QByteArray& start, PictureHeader& header);
    // Decodes a whole file held in memory, its structure judged first where the format lets
    // it be walked; the result is the decoded picture (not yet made opaque) or the reason.
    Result<QImage> (*load)(const QByteArray& data, const PictureLoadOptions& options);
};

// Tells the warning, if any, of what became of a file's colours.
void warnOfColour(ColourVerdict verdict, const PictureLoadOptions& options);
// A decoded sRGB picture as a handler gives it, turned as its EXIF says, the warning of what
// became of its colours told; refused in the dynamic linker's words when its colours needed
// lcms2 and lcms2 could not be opened.
Result<QImage> withColourWarning(Result<SrgbPicture> decoded, const PictureLoadOptions& options);

}  // namespace ordelux
