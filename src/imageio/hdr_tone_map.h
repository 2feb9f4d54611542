// HDR pictures (PQ and HLG) brought to an sRGB wallpaper: the published curves, written out
// here because lcms2 knows neither, and one tone mapping over row bands.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

#include "imageio/sample_rows.h"

namespace ordelux {

enum class HdrTransfer { None, Pq, Hlg };

// The HDR transfer an H.273 code names: 16 is SMPTE ST 2084 (PQ), 18 ARIB STD-B67 (HLG).
HdrTransfer hdrTransferOf(int cicpTransfer);

// Diffuse white of an HDR picture, where an SDR picture has its white (ITU-R BT.2408).
inline constexpr double kHdrDiffuseWhiteNits = 203;
// The peak HLG is made for, and the one a PQ picture is taken to reach when its file is silent.
inline constexpr double kHdrNominalPeakNits = 1000;

// SMPTE ST 2084: a signal in [0, 1] to display light in nits, and back.
double pqToNits(double signal);
double nitsToPq(double nits);
// ARIB STD-B67 / ITU-R BT.2100: an HLG signal in [0, 1] to scene light in [0, 1] (the inverse
// of its OETF). The display light is the OOTF's: peak * Ys^(gamma - 1) * E, gamma 1.2 at 1000.
double hlgToScene(double signal);
// ITU-R BT.2390's EETF (its hermite roll-off in the PQ domain), black at 0: the light of a
// picture mastered up to `sourcePeak` nits, shown on a display reaching `targetPeak`.
double bt2390Eetf(double nits, double sourcePeak, double targetPeak);

// What an HDR picture's samples are.
struct HdrSource {
    HdrTransfer transfer = HdrTransfer::None;
    // Linear light in the file's primaries to linear light in sRGB's, row by row.
    std::array<double, 9> toLinearSrgb{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The luminance of linear light in the file's primaries (HLG's OOTF is taken on it).
    std::array<double, 3> luminance{0.2627, 0.6780, 0.0593};
    // The brightest light of the picture in nits (PQ); 0: not said.
    double peakNits = 0;
};

// BT.2390's EETF to diffuse white, in multiples of diffuse white: the identity at and below
// `knee`, white at and above `peak`, sampled in between.
struct HdrRollOff {
    float knee = 1;
    float peak = 1;
    float step = 1;
    std::vector<float> mapped;
};

// Writes the samples into `out` (RGB32 or ARGB32 of the picture's size) as sRGB: each decoded
// to linear light at full precision, taken to sRGB's primaries, diffuse white set at sRGB's
// white and the highlights above it rolled off by BT.2390's EETF on max(R, G, B), so that
// colours keep their hue. Alpha is kept. The work is split into row bands.
void toneMapToSrgb(const SampleRows& in, const HdrSource& source, QImage& out);

// The mapping of toneMapToSrgb for one source, its tables made once, for rows as a decoder
// hands them over.
class HdrToSrgb {
  public:
    explicit HdrToSrgb(const HdrSource& source);
    // `width` pixels of 16-bit R, G, B, A words (Qt's RGBA64) to sRGB words.
    void mapRow(const std::uint16_t* samples, int width, QRgb* out) const;

  private:
    bool hlg_;
    std::array<float, 9> matrix_{};
    std::array<float, 3> luminance_;
    const std::vector<float>& decode_;
    HdrRollOff rollOff_;
};

// The same mapping for linear light already in sRGB's primaries, as a decoder hands it over row
// by row (libjxl gives its lossy pictures so at a fraction of the cost of their PQ samples).
class LinearLightToSrgb {
  public:
    // `nitsPerUnit`: the light of a sample of 1.0; `peakNits` as HdrSource's.
    LinearLightToSrgb(double nitsPerUnit, double peakNits);
    // `count` pixels of `channels` floats (R, G, B, then alpha in [0, 1] when 4) to sRGB words.
    void mapRow(const float* pixels, int channels, int count, QRgb* out) const;

  private:
    float scale_;
    HdrRollOff rollOff_;
};

}  // namespace ordelux
