// JPEG decoding over libjpeg-turbo's own API: damage known by message code and by the end marker.
#pragma once

#include <QByteArray>
#include <QImage>

#include "core/result.h"
#include "imageio/colour_profile.h"
#include "imageio/picture_load_options.h"
#include "imageio/sample_rows.h"

namespace ordelux {

// A decoded JPEG, not yet turned by its EXIF orientation (1 to 8).
struct JpegPicture {
    QImage image;  // Format_RGB32, in sRGB
    int orientation = 1;
    ColourVerdict colour = ColourVerdict::Srgb;  // what became of its ICC profile
    // Rows were asked for, but the file names a turn or colours other than sRGB (a profile,
    // EXIF's Adobe RGB): nothing was decoded, as the rows would not be the loaded picture's.
    bool declined = false;
    // With options.fileColours, the image holds the samples unconverted, laid out so, and
    // these are their colours (convertToSrgb finishes them).
    SampleLayout layout = SampleLayout::Rgb32;
    ColourDescription fileColours;
};

// Decodes a whole JPEG file held in memory. Accepted only when decoding reached the file's own
// end marker and no warning told of lost data (a bad Huffman code among them); warnings
// that lose nothing (unusual scan parameters, unknown Adobe transform or JFIF revision, stray
// bytes before the first scan) load.
// Greyscale and CMYK (Adobe's inverted form) come out as RGB. The reason of a refusal is in the
// user's words: cut short, corrupt, too many scans, too large, or out of memory.
// With options.rows, the rows go to the sink and the result holds no image.
Result<JpegPicture> decodeJpeg(const QByteArray& data, const JpegDecodeOptions& options = {});

}  // namespace ordelux
