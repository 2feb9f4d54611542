// Colours of decoded pictures brought to sRGB with lcms2: what a file says of its colours, how
// its samples lie, and one conversion over row bands with a cached transform.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <optional>

#include "imageio/hdr_tone_map.h"
#include "imageio/sample_rows.h"

namespace ordelux {

// What a file says of the colours of its samples. Nothing said means sRGB.
struct ColourDescription {
    QByteArray icc;           // an embedded ICC profile
    bool unreadable = false;  // the file held a profile that could not be read out of it
    // PNG's colour chunks, used only without a profile: the encoding gamma (gAMA / 100000) and
    // the chromaticities (cHRM) of white, red, green and blue as x, y pairs.
    double gamma = 0;
    std::optional<std::array<double, 8>> chromaticities;
    // The code points of ITU-T H.273 (HEIF's nclx), used only without a profile; 0 = not given.
    int cicpPrimaries = 0;
    int cicpTransfer = 0;
    // An HDR picture's brightest light in nits, where its file says it (its content light
    // level, or its mastering display's peak); 0 = not said.
    double peakNits = 0;
    // EXIF's mark of Adobe RGB (1998), which cameras write instead of a profile (ExifFacts in
    // picture_orientation.h); used only when nothing above is said.
    bool exifAdobeRgb = false;
};

enum class ColourVerdict {
    Srgb,       // nothing said, or sRGB said: the samples were taken as they are
    Converted,  // converted from the described colours to sRGB
    Ignored,    // the description is damaged or of no use here: the samples were taken as sRGB
    ToneMapped,  // HDR (PQ or HLG), tone-mapped to sRGB
    // HDR, tone-mapped, but its primaries are not known: taken as BT.2020's, which HDR uses
    ToneMappedPrimariesAssumed,
    // The colours needed lcms2, which could not be opened (colourLibraryFailure says why): the
    // picture is not written, and its load fails as for a missing codec library
    LibraryMissing
};

// A decoded picture in sRGB (RGB32, or ARGB32 with transparency), and what became of what its
// file said of its colours.
struct SrgbPicture {
    QImage image;
    ColourVerdict colour = ColourVerdict::Srgb;
    // The EXIF orientation (1 to 8) still to be applied; 1 where the decoder applied it.
    int orientation = 1;
};

// Writes the samples into `out` (RGB32 or ARGB32 of the picture's size) as sRGB: through the
// file's profile (perceptual intent, black-point compensation) or its other description, or
// taken as sRGB when nothing usable is said. HDR samples (PQ or HLG, said by H.273 codes or by
// a profile that describes them) are tone-mapped (hdr_tone_map.h). CMYK without a usable profile is turned into RGB
// by its inks alone. `in` may be out's own memory when both have 4 bytes a pixel. Alpha is
// kept as it is. The work is split into row bands over bandThreads() threads.
ColourVerdict convertToSrgb(const SampleRows& in, const ColourDescription& colour, QImage& out);

// Why lcms2 could not be opened, in the dynamic linker's words; empty when it is there. Asking
// opens it.
QString colourLibraryFailure();

// The tone mapping convertToSrgb gives samples of this description and layout, and its
// verdict, for a decoder that maps rows as it hands them over; none when they are not HDR.
struct HdrConversion {
    HdrSource source;
    ColourVerdict verdict = ColourVerdict::ToneMapped;
};
std::optional<HdrConversion> hdrConversionOf(const ColourDescription& colour, SampleLayout layout);

// Whether this description leaves the samples as they are without looking at a profile:
// nothing said, or sRGB said in other words.
bool describesSrgb(const ColourDescription& colour);

// Whether this description is of HDR samples (PQ or HLG), which want their full precision.
bool describesHdr(const ColourDescription& colour);

}  // namespace ordelux
