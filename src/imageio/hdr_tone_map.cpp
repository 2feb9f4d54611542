// HDR pictures (PQ and HLG) brought to an sRGB wallpaper. lcms2 has neither curve, so SMPTE
// ST 2084, ARIB STD-B67 and BT.2390's EETF are written out here from their published formulas;
// the per-pixel work is table look-ups and one 3x3 matrix, so that an HDR photo decodes about
// as fast as an SDR one.
#include "imageio/hdr_tone_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/row_bands.h"

namespace ordelux {

namespace {

// SMPTE ST 2084's constants.
constexpr double kM1 = 2610.0 / 16384;
constexpr double kM2 = 2523.0 / 4096 * 128;
constexpr double kC1 = 3424.0 / 4096;
constexpr double kC2 = 2413.0 / 4096 * 32;
constexpr double kC3 = 2392.0 / 4096 * 32;
constexpr double kPqPeakNits = 10000;

// ARIB STD-B67's constants.
constexpr double kHlgA = 0.17883277;
constexpr double kHlgB = 1 - 4 * kHlgA;
constexpr double kHlgC = 0.5599107295;  // 0.5 - a ln(4a)
// BT.2100's system gamma at the nominal peak of 1000 nits.
constexpr double kHlgGamma = 1.2;

constexpr int kSampleCodes = 65536;
// Linear light in [0, 1] to sRGB bytes: fine enough that the step near black is a fifth of a
// level.
constexpr int kEncodeSteps = 65535;
// The roll-off above the knee, sampled over [knee, peak] and read between its samples.
constexpr int kRollOffSteps = 4096;

// Each 16-bit code's light: PQ as a multiple of diffuse white, HLG as scene light.
const std::vector<float>& decodeTable(HdrTransfer transfer) {
    static const std::vector<float> pq = [] {
        std::vector<float> t(kSampleCodes);
        for (int i = 0; i < kSampleCodes; ++i)
            t[i] = float(pqToNits(i / 65535.0) / kHdrDiffuseWhiteNits);
        return t;
    }();
    static const std::vector<float> hlg = [] {
        std::vector<float> t(kSampleCodes);
        for (int i = 0; i < kSampleCodes; ++i) t[i] = float(hlgToScene(i / 65535.0));
        return t;
    }();
    return transfer == HdrTransfer::Hlg ? hlg : pq;
}

// HLG's OOTF as the factor on scene light of luminance Ys: peak * Ys^(gamma - 1), in multiples
// of diffuse white.
const std::vector<float>& hlgOotfTable() {
    static const std::vector<float> t = [] {
        std::vector<float> made(kSampleCodes);
        for (int i = 0; i < kSampleCodes; ++i)
            made[i] = float(kHdrNominalPeakNits / kHdrDiffuseWhiteNits *
                            std::pow(i / 65535.0, kHlgGamma - 1));
        return made;
    }();
    return t;
}

const std::vector<std::uint8_t>& srgbEncodeTable() {
    static const std::vector<std::uint8_t> t = [] {
        std::vector<std::uint8_t> made(kEncodeSteps + 1);
        for (int i = 0; i <= kEncodeSteps; ++i) {
            const double v = double(i) / kEncodeSteps;
            const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            made[i] = std::uint8_t(std::lround(std::clamp(e, 0.0, 1.0) * 255));
        }
        return made;
    }();
    return t;
}

using RollOff = HdrRollOff;

RollOff rollOffFor(double peakNits) {
    RollOff r;
    if (peakNits <= kHdrDiffuseWhiteNits) return r;  // no highlights to fit: clipped at white
    const double sourcePq = nitsToPq(peakNits);
    const double maxLum = nitsToPq(kHdrDiffuseWhiteNits) / sourcePq;
    const double kneePq = std::max(0.0, 1.5 * maxLum - 0.5) * sourcePq;
    r.knee = float(pqToNits(kneePq) / kHdrDiffuseWhiteNits);
    r.peak = float(peakNits / kHdrDiffuseWhiteNits);
    r.step = (r.peak - r.knee) / kRollOffSteps;
    r.mapped.resize(kRollOffSteps + 2);
    for (int i = 0; i <= kRollOffSteps; ++i) {
        const double m = r.knee + double(i) * r.step;
        r.mapped[i] = float(
            bt2390Eetf(m * kHdrDiffuseWhiteNits, peakNits, kHdrDiffuseWhiteNits) /
            kHdrDiffuseWhiteNits);
    }
    r.mapped[kRollOffSteps + 1] = 1;
    return r;
}

inline float rolledOff(const RollOff& r, float m) {
    const float at = (m - r.knee) / r.step;
    const int i = std::min(int(at), kRollOffSteps);
    const float f = at - float(i);
    return r.mapped[i] + (r.mapped[i + 1] - r.mapped[i]) * f;
}

// Linear light in sRGB's primaries, in multiples of diffuse white, to an sRGB word; inlined
// into the loops over pixels, where a call per pixel costs a tenth of the mapping.
[[gnu::always_inline]] inline QRgb mappedPixel(const RollOff& rollOff, const std::vector<std::uint8_t>& encode, float lr,
                        float lg, float lb, int alpha) {
    // The roll-off scales all three alike: the hue and the saturation stay.
    const float most = std::max({lr, lg, lb});
    if (most > rollOff.knee) {
        const float scale = (most >= rollOff.peak ? 1.0f : rolledOff(rollOff, most)) / most;
        lr *= scale, lg *= scale, lb *= scale;
    }
    const auto encoded = [&](float v) {
        return encode[int(std::clamp(v, 0.0f, 1.0f) * float(kEncodeSteps) + 0.5f)];
    };
    return qRgba(encoded(lr), encoded(lg), encoded(lb), alpha);
}

double rollOffPeak(const HdrSource& source) {
    if (source.transfer == HdrTransfer::Hlg) return kHdrNominalPeakNits;
    return source.peakNits > 0 ? std::min(source.peakNits, kPqPeakNits) : kHdrNominalPeakNits;
}

// One row's samples as 16-bit R, G, B, A words, whatever their layout.
const std::uint16_t* wordsOf(const uchar* row, SampleLayout layout, int width,
                             std::vector<std::uint16_t>& scratch) {
    if (layout == SampleLayout::Rgba16 || layout == SampleLayout::Rgba16Grey)
        return reinterpret_cast<const std::uint16_t*>(row);
    scratch.resize(std::size_t(width) * 4);
    std::uint16_t* w = scratch.data();
    for (int x = 0; x < width; ++x, w += 4) {
        switch (layout) {
            case SampleLayout::Rgb8:
                w[0] = row[3 * x] * 257, w[1] = row[3 * x + 1] * 257, w[2] = row[3 * x + 2] * 257;
                w[3] = 65535;
                break;
            case SampleLayout::Rgba8:
                for (int c = 0; c < 4; ++c) w[c] = row[4 * x + c] * 257;
                break;
            default: {  // Qt's 0xAARRGGBB words
                QRgb p;
                std::memcpy(&p, row + 4 * x, 4);
                w[0] = qRed(p) * 257, w[1] = qGreen(p) * 257, w[2] = qBlue(p) * 257;
                w[3] = qAlpha(p) * 257;
                break;
            }
        }
    }
    return scratch.data();
}

}  // namespace

HdrTransfer hdrTransferOf(int cicpTransfer) {
    switch (cicpTransfer) {
        case 16:
            return HdrTransfer::Pq;
        case 18:
            return HdrTransfer::Hlg;
        default:
            return HdrTransfer::None;
    }
}

double pqToNits(double signal) {
    const double p = std::pow(std::clamp(signal, 0.0, 1.0), 1 / kM2);
    return kPqPeakNits * std::pow(std::max(p - kC1, 0.0) / (kC2 - kC3 * p), 1 / kM1);
}

double nitsToPq(double nits) {
    const double y = std::pow(std::clamp(nits / kPqPeakNits, 0.0, 1.0), kM1);
    return std::pow((kC1 + kC2 * y) / (1 + kC3 * y), kM2);
}

double hlgToScene(double signal) {
    const double e = std::clamp(signal, 0.0, 1.0);
    return e <= 0.5 ? e * e / 3 : (std::exp((e - kHlgC) / kHlgA) + kHlgB) / 12;
}

double bt2390Eetf(double nits, double sourcePeak, double targetPeak) {
    if (sourcePeak <= targetPeak) return std::min(nits, targetPeak);
    const double sourcePq = nitsToPq(sourcePeak);
    const double e1 = nitsToPq(nits) / sourcePq;
    const double maxLum = nitsToPq(targetPeak) / sourcePq;
    const double ks = 1.5 * maxLum - 0.5;
    double e2 = std::min(e1, 1.0);
    if (e2 > ks) {
        const double t = (e2 - ks) / (1 - ks), t2 = t * t, t3 = t2 * t;
        e2 = (2 * t3 - 3 * t2 + 1) * ks + (t3 - 2 * t2 + t) * (1 - ks) + (-2 * t3 + 3 * t2) * maxLum;
    }
    return std::min(pqToNits(e2 * sourcePq), targetPeak);
}

HdrToSrgb::HdrToSrgb(const HdrSource& source)
    : hlg_(source.transfer == HdrTransfer::Hlg),
      luminance_{float(source.luminance[0]), float(source.luminance[1]),
                 float(source.luminance[2])},
      decode_(decodeTable(source.transfer)),
      rollOff_(rollOffFor(rollOffPeak(source))) {
    for (int i = 0; i < 9; ++i) matrix_[i] = float(source.toLinearSrgb[i]);
}

void HdrToSrgb::mapRow(const std::uint16_t* s, int width, QRgb* line) const {
    const std::vector<float>& decode = decode_;
    const std::vector<float>& ootf = hlgOotfTable();
    const std::vector<std::uint8_t>& encode = srgbEncodeTable();
    const RollOff& rollOff = rollOff_;
    const bool hlg = hlg_;
    const float* m = matrix_.data();
    const float wr = luminance_[0], wg = luminance_[1], wb = luminance_[2];
    for (int x = 0; x < width; ++x, s += 4) {
        float r = decode[s[0]], g = decode[s[1]], b = decode[s[2]];
        if (hlg) {
            const float ys = std::clamp(wr * r + wg * g + wb * b, 0.0f, 1.0f);
            const float k = ootf[int(ys * 65535.0f + 0.5f)];
            r *= k, g *= k, b *= k;
        }
        line[x] = mappedPixel(rollOff, encode, m[0] * r + m[1] * g + m[2] * b,
                              m[3] * r + m[4] * g + m[5] * b, m[6] * r + m[7] * g + m[8] * b,
                              (s[3] * 255 + 32767) / 65535);
    }
}

void toneMapToSrgb(const SampleRows& in, const HdrSource& source, QImage& out) {
    const HdrToSrgb mapping(source);
    const int width = out.width();
    (void)out.bits();  // writable once: scanLine() on the bands' threads would each detach
    inRowBands(out.height(), bandsFor(out.height()), [&](int, int from, int to) {
        std::vector<std::uint16_t> scratch;
        for (int y = from; y < to; ++y) {
            const std::uint16_t* s =
                wordsOf(in.bits + qsizetype(y) * in.bytesPerLine, in.layout, width, scratch);
            mapping.mapRow(s, width,
                           reinterpret_cast<QRgb*>(const_cast<uchar*>(out.constScanLine(y))));
        }
    });
}

LinearLightToSrgb::LinearLightToSrgb(double nitsPerUnit, double peakNits)
    : scale_(float(nitsPerUnit / kHdrDiffuseWhiteNits)) {
    HdrSource pq;
    pq.transfer = HdrTransfer::Pq;
    pq.peakNits = peakNits;
    rollOff_ = rollOffFor(rollOffPeak(pq));
}

void LinearLightToSrgb::mapRow(const float* pixels, int channels, int count, QRgb* out) const {
    const std::vector<std::uint8_t>& encode = srgbEncodeTable();
    // Out of gamut is below 0; a NaN (a damaged file's) is taken as black, not as an index.
    const auto light = [this](float v) { return v > 0 ? std::min(v * scale_, 1e6f) : 0.0f; };
    for (int x = 0; x < count; ++x, pixels += channels) {
        const float a = channels == 4 && pixels[3] < 1 ? std::max(pixels[3], 0.0f) : 1.0f;
        out[x] = mappedPixel(rollOff_, encode, light(pixels[0]), light(pixels[1]),
                             light(pixels[2]), int(a * 255.0f + 0.5f));
    }
}

}  // namespace ordelux
