// Colours of decoded pictures brought to sRGB with lcms2: what a file says of its colours, how
// its samples lie, and one conversion over row bands with a cached transform.
#include "imageio/colour_profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>

#include "core/row_bands.h"
#include "imageio/hdr_tone_map.h"
#include "imageio/lcms2_library.h"

namespace ordelux {

namespace {

// lcms2 words its errors through a handler of the context; they are ours to judge, not stderr's.
// Only asked for once lcms2Table() is known to be whole.
cmsContext lcmsContext() {
    static const cmsContext context = [] {
        const cmsContext made = lcms2().cmsCreateContext(nullptr, nullptr);
        lcms2().cmsSetLogErrorHandlerTHR(made, [](cmsContext, cmsUInt32Number, const char*) {});
        return made;
    }();
    return context;
}

struct ProfileCloser {
    void operator()(void* profile) const { lcms2().cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct Transform {
    explicit Transform(cmsHTRANSFORM made) : handle(made) {}
    ~Transform() { lcms2().cmsDeleteTransform(handle); }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    cmsHTRANSFORM handle;
};

constexpr bool kLittleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
// Qt's 0xAARRGGBB word, as bytes in memory.
constexpr cmsUInt32Number kQtRgb32 = kLittleEndian ? TYPE_BGRA_8 : TYPE_ARGB_8;
// The grey of a widened grey pixel is read from its first colour byte; the other three bytes
// ride along untouched.
constexpr cmsUInt32Number kQtRgb32Grey =
    kLittleEndian
        ? (COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3))
        : (COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3) | SWAPFIRST_SH(1));
constexpr cmsUInt32Number kRgba16Grey =
    COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(2) | EXTRA_SH(3);

enum class Family { Rgb, Grey, Cmyk };

Family familyOf(SampleLayout layout) {
    switch (layout) {
        case SampleLayout::Rgb32Grey:
        case SampleLayout::Rgba16Grey:
            return Family::Grey;
        case SampleLayout::Cmyk8:
        case SampleLayout::Cmyk8Inverted:
        case SampleLayout::Cmyk16:
            return Family::Cmyk;
        default:
            return Family::Rgb;
    }
}

// The lcms2 format of the samples as colour, and (for the grey layouts) as grey.
cmsUInt32Number colourFormat(SampleLayout layout) {
    switch (layout) {
        case SampleLayout::Rgb32:
        case SampleLayout::Rgb32Grey:
            return kQtRgb32;
        case SampleLayout::Rgb8:
            return TYPE_RGB_8;
        case SampleLayout::Rgba8:
            return TYPE_RGBA_8;
        case SampleLayout::Rgba16:
        case SampleLayout::Rgba16Grey:
            return TYPE_RGBA_16;
        case SampleLayout::Cmyk8:
            return TYPE_CMYK_8;
        case SampleLayout::Cmyk8Inverted:
            return TYPE_CMYK_8_REV;
        case SampleLayout::Cmyk16:
            return TYPE_CMYK_16;
    }
    return 0;
}
cmsUInt32Number greyFormat(SampleLayout layout) {
    return layout == SampleLayout::Rgba16Grey ? kRgba16Grey : kQtRgb32Grey;
}

// Whether lcms2 carries the samples' alpha to the output (one extra channel on both sides);
// the other layouts have their alpha set afterwards.
bool alphaCarried(cmsUInt32Number format) { return T_EXTRA(format) == 1; }

// A chromaticity, white and three primaries, as H.273 and PNG give them.
struct Chromaticities {
    double wx, wy, rx, ry, gx, gy, bx, by;
};
constexpr Chromaticities kSrgbChromaticities{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
// Adobe RGB (1998): its primaries over D65, and its curve, a pure power of 563/256.
constexpr Chromaticities kAdobeRgbChromaticities{0.3127, 0.3290, 0.64, 0.33,
                                                 0.21,   0.71,   0.15, 0.06};
constexpr double kAdobeRgbGamma = 563.0 / 256.0;

std::optional<Chromaticities> cicpChromaticities(int primaries) {
    constexpr double d65x = 0.3127, d65y = 0.3290;
    switch (primaries) {
        case 1:  // BT.709, as sRGB
        case 2:  // unspecified: taken as BT.709, as players do
            return kSrgbChromaticities;
        case 4:  // BT.470 M
            return Chromaticities{0.310, 0.316, 0.67, 0.33, 0.21, 0.71, 0.14, 0.08};
        case 5:  // BT.470 B, G
            return Chromaticities{d65x, d65y, 0.64, 0.33, 0.29, 0.60, 0.15, 0.06};
        case 6:  // SMPTE 170M
        case 7:  // SMPTE 240M
            return Chromaticities{d65x, d65y, 0.630, 0.340, 0.310, 0.595, 0.155, 0.070};
        case 8:  // generic film
            return Chromaticities{0.310, 0.316, 0.681, 0.319, 0.243, 0.692, 0.145, 0.049};
        case 9:  // BT.2020
            return Chromaticities{d65x, d65y, 0.708, 0.292, 0.170, 0.797, 0.131, 0.046};
        case 11:  // DCI P3
            return Chromaticities{0.314, 0.351, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060};
        case 12:  // Display P3
            return Chromaticities{d65x, d65y, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060};
        case 22:  // EBU 3213
            return Chromaticities{d65x, d65y, 0.630, 0.340, 0.295, 0.605, 0.155, 0.077};
        default:
            return std::nullopt;
    }
}

// A transfer of H.273, as the exponent of a pure power curve; 0 for sRGB's own curve; nullopt
// for one that cannot be shown on an sRGB wallpaper (PQ and HLG need tone mapping).
std::optional<double> cicpGamma(int transfer) {
    switch (transfer) {
        case 1:   // BT.709
        case 2:   // unspecified
        case 6:   // BT.601
        case 13:  // sRGB
        case 14:  // BT.2020, 10 bits
        case 15:  // BT.2020, 12 bits
            // The BT.709 family's camera curve is what encoders write for pictures that were
            // sRGB all along (and what other viewers show as sRGB): taken as sRGB's curve.
            return 0.0;
        case 4:
            return 2.2;
        case 5:
            return 2.8;
        case 8:
            return 1.0;
        default:
            return std::nullopt;
    }
}

bool near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

bool nearSrgb(const Chromaticities& c) {
    const double t = 0.01;
    return near(c.wx, kSrgbChromaticities.wx, t) && near(c.wy, kSrgbChromaticities.wy, t) &&
           near(c.rx, 0.64, t) && near(c.ry, 0.33, t) && near(c.gx, 0.30, t) &&
           near(c.gy, 0.60, t) && near(c.bx, 0.15, t) && near(c.by, 0.06, t);
}

Chromaticities fromArray(const std::array<double, 8>& a) {
    return {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]};
}

// PNG's gAMA alone or with cHRM, when no iCCP is there: a decoding exponent and primaries.
// A gamma within 1 % of 1/2.2 over sRGB's primaries is what most writers put beside sRGB
// pixels, and is left as sRGB (as libpng itself judges it).
struct MadeProfile {
    Chromaticities chromaticities;
    double gamma;  // 0: sRGB's curve
};
std::optional<MadeProfile> pngProfile(const ColourDescription& c) {
    if (c.gamma <= 0) return std::nullopt;
    const Chromaticities primaries =
        c.chromaticities ? fromArray(*c.chromaticities) : kSrgbChromaticities;
    const double exponent = 1.0 / c.gamma;
    if (near(exponent, 2.2, 0.022) && nearSrgb(primaries)) return std::nullopt;
    return MadeProfile{primaries, exponent};
}

bool cicpIsSrgb(const ColourDescription& c) {
    const std::optional<Chromaticities> primaries = cicpChromaticities(c.cicpPrimaries);
    const std::optional<double> gamma = cicpGamma(c.cicpTransfer);
    return primaries && gamma && *gamma == 0.0 && nearSrgb(*primaries);
}

bool saysNothing(const ColourDescription& c) {
    return c.icc.isEmpty() && !c.unreadable && c.gamma <= 0 && c.cicpPrimaries == 0 &&
           c.cicpTransfer == 0 && !c.exifAdobeRgb;
}

bool cicpGiven(const ColourDescription& c) { return c.cicpPrimaries != 0 || c.cicpTransfer != 0; }

Profile builtProfile(const MadeProfile& made) {
    const Chromaticities& c = made.chromaticities;
    const cmsCIExyY white{c.wx, c.wy, 1.0};
    const cmsCIExyYTRIPLE primaries{{c.rx, c.ry, 1.0}, {c.gx, c.gy, 1.0}, {c.bx, c.by, 1.0}};
    // sRGB's curve: a power of 2.4 with a straight foot.
    const double srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = made.gamma == 0.0
                              ? lcms2().cmsBuildParametricToneCurve(lcmsContext(), 4, srgbCurve)
                              : lcms2().cmsBuildGamma(lcmsContext(), made.gamma);
    if (!curve) return Profile();
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Profile profile(lcms2().cmsCreateRGBProfileTHR(lcmsContext(), &white, &primaries, curves));
    lcms2().cmsFreeToneCurve(curve);
    return profile;
}

// The profile a description stands for, and the key its transforms are cached under; a null
// profile when the description is of no use.
struct SourceProfile {
    Profile profile;
    QByteArray key;
};
SourceProfile sourceProfile(const ColourDescription& c) {
    if (!c.icc.isEmpty())
        return {Profile(lcms2().cmsOpenProfileFromMemTHR(lcmsContext(), c.icc.constData(),
                                                         cmsUInt32Number(c.icc.size()))),
                QByteArrayLiteral("icc:") + c.icc};
    if (c.gamma > 0) {
        const std::optional<MadeProfile> made = pngProfile(c);
        if (!made) return {};
        const Chromaticities& p = made->chromaticities;
        return {builtProfile(*made), QStringLiteral("png:%1 %2 %3 %4 %5 %6 %7 %8 %9")
                                         .arg(made->gamma, 0, 'g', 9)
                                         .arg(p.wx, 0, 'g', 9)
                                         .arg(p.wy, 0, 'g', 9)
                                         .arg(p.rx, 0, 'g', 9)
                                         .arg(p.ry, 0, 'g', 9)
                                         .arg(p.gx, 0, 'g', 9)
                                         .arg(p.gy, 0, 'g', 9)
                                         .arg(p.bx, 0, 'g', 9)
                                         .arg(p.by, 0, 'g', 9)
                                         .toLatin1()};
    }
    if (!cicpGiven(c)) {
        // Only EXIF's mark is left: the samples are taken through the profile an Adobe RGB
        // photo would carry, on the same road as an embedded one.
        if (!c.exifAdobeRgb) return {};
        return {builtProfile({kAdobeRgbChromaticities, kAdobeRgbGamma}),
                QByteArrayLiteral("exif:adobe-rgb")};
    }
    const std::optional<Chromaticities> primaries = cicpChromaticities(c.cicpPrimaries);
    const std::optional<double> gamma = cicpGamma(c.cicpTransfer);
    if (!primaries || !gamma) return {};
    return {builtProfile({*primaries, *gamma}),
            QStringLiteral("cicp:%1/%2").arg(c.cicpPrimaries).arg(c.cicpTransfer).toLatin1()};
}

bool usableClass(cmsHPROFILE profile) {
    switch (lcms2().cmsGetDeviceClass(profile)) {
        case cmsSigInputClass:
        case cmsSigDisplayClass:
        case cmsSigOutputClass:
        case cmsSigColorSpaceClass:
            return true;
        default:  // device links, abstract and named-colour profiles describe no samples
            return false;
    }
}

// The transform from the samples' profile to sRGB; null when the profile is damaged or does not
// fit the samples (a CMYK profile over RGB samples, say).
std::shared_ptr<Transform> makeTransform(cmsHPROFILE source, SampleLayout layout) {
    if (!source || !usableClass(source)) return {};
    const Family family = familyOf(layout);
    cmsUInt32Number inFormat = 0;
    switch (lcms2().cmsGetColorSpace(source)) {
        case cmsSigRgbData:
            if (family != Family::Cmyk) inFormat = colourFormat(layout);
            break;
        case cmsSigGrayData:
            if (family == Family::Grey) inFormat = greyFormat(layout);
            break;
        case cmsSigCmykData:
            if (family == Family::Cmyk) inFormat = colourFormat(layout);
            break;
        default:
            break;
    }
    if (inFormat == 0) return {};
    const Profile srgb(lcms2().cmsCreate_sRGBProfileTHR(lcmsContext()));
    if (!srgb) return {};
    // No one-pixel cache: the bands of one picture run the same transform at once.
    cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE;
    if (alphaCarried(inFormat)) flags |= cmsFLAGS_COPY_ALPHA;
    // Samples of more than 8 bits keep their precision through the whole pipeline: lcms2's
    // precomputed tables would cost them most of what they have over 8 bits.
    if (T_BYTES(inFormat) == 2) flags |= cmsFLAGS_NOOPTIMIZE;
    const cmsHTRANSFORM made = lcms2().cmsCreateTransformTHR(
        lcmsContext(), source, inFormat, srgb.get(), kQtRgb32, INTENT_PERCEPTUAL, flags);
    if (!made) return {};
    return std::make_shared<Transform>(made);
}

// The last few transforms made, for a batch or a folder of photos from one camera.
class TransformCache {
  public:
    std::shared_ptr<Transform> find(const QByteArray& key) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->key != key) continue;
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().transform;
        }
        return {};
    }
    void keep(const QByteArray& key, std::shared_ptr<Transform> transform) {
        const std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_front({key, std::move(transform)});
        if (entries_.size() > kKept) entries_.pop_back();
    }

  private:
    static constexpr std::size_t kKept = 8;
    struct Entry {
        QByteArray key;
        std::shared_ptr<Transform> transform;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;
};

TransformCache& transformCache() {
    static TransformCache cache;
    return cache;
}

std::shared_ptr<Transform> transformFor(const ColourDescription& colour, SampleLayout layout) {
    SourceProfile source = sourceProfile(colour);
    if (source.key.isEmpty()) return {};
    const QByteArray key = QByteArray::number(int(layout)) + ':' + source.key;
    if (std::shared_ptr<Transform> cached = transformCache().find(key)) return cached;
    std::shared_ptr<Transform> made = makeTransform(source.profile.get(), layout);
    if (made) transformCache().keep(key, made);
    return made;
}

// A row of a picture the bands write into. The picture is made writable once before the bands
// start (writableRows): scanLine() from several threads would each run detach() on it.
inline uchar* bandRow(QImage& out, int y) { return const_cast<uchar*>(out.constScanLine(y)); }
inline void writableRows(QImage& out) { (void)out.bits(); }

// 16 bits to 8, rounded.
inline int narrow(std::uint16_t v) { return (v * 255 + 32767) / 65535; }

// The samples taken as sRGB: only their layout changes. CMYK by its inks: each ink takes its
// share of the light, black over all three.
void repackRows(const SampleRows& in, QImage& out, int from, int to) {
    const int width = out.width();
    for (int y = from; y < to; ++y) {
        const uchar* row = in.bits + qsizetype(y) * in.bytesPerLine;
        auto* line = reinterpret_cast<QRgb*>(bandRow(out, y));
        switch (in.layout) {
            case SampleLayout::Rgb32:
            case SampleLayout::Rgb32Grey:
                if (row != out.constScanLine(y)) std::memcpy(line, row, std::size_t(width) * 4);
                break;
            case SampleLayout::Rgb8:
                for (int x = 0; x < width; ++x, row += 3) line[x] = qRgb(row[0], row[1], row[2]);
                break;
            case SampleLayout::Rgba8:
                for (int x = 0; x < width; ++x, row += 4)
                    line[x] = qRgba(row[0], row[1], row[2], row[3]);
                break;
            case SampleLayout::Rgba16:
            case SampleLayout::Rgba16Grey: {
                const auto* s = reinterpret_cast<const std::uint16_t*>(row);
                for (int x = 0; x < width; ++x, s += 4)
                    line[x] = qRgba(narrow(s[0]), narrow(s[1]), narrow(s[2]), narrow(s[3]));
                break;
            }
            case SampleLayout::Cmyk8:
                for (int x = 0; x < width; ++x, row += 4) {
                    const int k = 255 - row[3];
                    line[x] = qRgb((255 - row[0]) * k / 255, (255 - row[1]) * k / 255,
                                   (255 - row[2]) * k / 255);
                }
                break;
            case SampleLayout::Cmyk8Inverted:
                for (int x = 0; x < width; ++x, row += 4) {
                    const int k = row[3];
                    line[x] = qRgb(row[0] * k / 255, row[1] * k / 255, row[2] * k / 255);
                }
                break;
            case SampleLayout::Cmyk16: {
                const auto* s = reinterpret_cast<const std::uint16_t*>(row);
                for (int x = 0; x < width; ++x, s += 4) {
                    const std::int64_t k = 65535 - s[3];
                    const auto ink = [&](std::uint16_t v) {
                        return narrow(std::uint16_t((65535 - v) * k / 65535));
                    };
                    line[x] = qRgb(ink(s[0]), ink(s[1]), ink(s[2]));
                }
                break;
            }
        }
    }
}

// After lcms2: alpha for the layouts whose alpha it does not carry.
void settleAlpha(const SampleRows& in, cmsUInt32Number inFormat, QImage& out, int from, int to) {
    if (alphaCarried(inFormat)) return;
    const int width = out.width();
    for (int y = from; y < to; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bandRow(out, y));
        if (in.layout == SampleLayout::Rgba16Grey) {
            const auto* s =
                reinterpret_cast<const std::uint16_t*>(in.bits + qsizetype(y) * in.bytesPerLine);
            for (int x = 0; x < width; ++x)
                line[x] = (line[x] & 0x00FFFFFFu) | QRgb(narrow(s[4 * x + 3])) << 24;
        } else if (in.layout != SampleLayout::Rgb32Grey) {  // which kept its alpha in place
            for (int x = 0; x < width; ++x) line[x] |= 0xFF000000u;
        }
    }
}

ColourVerdict repack(const SampleRows& in, QImage& out, ColourVerdict verdict) {
    writableRows(out);
    inRowBands(out.height(), bandsFor(out.height()),
               [&](int, int from, int to) { repackRows(in, out, from, to); });
    return verdict;
}

using Matrix = std::array<double, 9>;

Matrix multiplied(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) m[3 * r + c] += a[3 * r + k] * b[3 * k + c];
    return m;
}

Matrix inverted(const Matrix& a) {
    const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                       a[2] * (a[3] * a[7] - a[4] * a[6]);
    const double d = det == 0 ? 0 : 1 / det;
    return {(a[4] * a[8] - a[5] * a[7]) * d, (a[2] * a[7] - a[1] * a[8]) * d,
            (a[1] * a[5] - a[2] * a[4]) * d, (a[5] * a[6] - a[3] * a[8]) * d,
            (a[0] * a[8] - a[2] * a[6]) * d, (a[2] * a[3] - a[0] * a[5]) * d,
            (a[3] * a[7] - a[4] * a[6]) * d, (a[1] * a[6] - a[0] * a[7]) * d,
            (a[0] * a[4] - a[1] * a[3]) * d};
}

// Linear RGB over these primaries to CIE XYZ, their white at Y = 1.
Matrix rgbToXyz(const Chromaticities& c) {
    const auto column = [](double x, double y) {
        return std::array<double, 3>{x / y, 1.0, (1 - x - y) / y};
    };
    const auto r = column(c.rx, c.ry), g = column(c.gx, c.gy), b = column(c.bx, c.by);
    const auto w = column(c.wx, c.wy);
    const Matrix primaries{r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]};
    const Matrix inverse = inverted(primaries);
    double s[3];
    for (int i = 0; i < 3; ++i)
        s[i] = inverse[3 * i] * w[0] + inverse[3 * i + 1] * w[1] + inverse[3 * i + 2] * w[2];
    Matrix m = primaries;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[3 * row + col] *= s[col];
    return m;
}

// Bradford's adaptation of XYZ from one white to another.
Matrix bradford(double fromX, double fromY, double toX, double toY) {
    const Matrix cone{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
    const auto response = [&](double x, double y) {
        const double X = x / y, Z = (1 - x - y) / y;
        return std::array<double, 3>{cone[0] * X + cone[1] + cone[2] * Z,
                                     cone[3] * X + cone[4] + cone[5] * Z,
                                     cone[6] * X + cone[7] + cone[8] * Z};
    };
    const auto from = response(fromX, fromY), to = response(toX, toY);
    const Matrix scale{to[0] / from[0], 0, 0, 0, to[1] / from[1], 0, 0, 0, to[2] / from[2]};
    return multiplied(inverted(cone), multiplied(scale, cone));
}

// Linear light over these primaries to linear light over sRGB's, whites adapted.
Matrix toLinearSrgb(const Chromaticities& c) {
    Matrix toXyz = rgbToXyz(c);
    if (!near(c.wx, kSrgbChromaticities.wx, 1e-4) || !near(c.wy, kSrgbChromaticities.wy, 1e-4))
        toXyz = multiplied(
            bradford(c.wx, c.wy, kSrgbChromaticities.wx, kSrgbChromaticities.wy), toXyz);
    return multiplied(inverted(rgbToXyz(kSrgbChromaticities)), toXyz);
}

struct HdrAnalysis {
    HdrSource source;
    bool primariesAssumed = false;
};

constexpr int kBt2020 = 9;

void takePrimaries(HdrAnalysis& hdr, int cicpPrimaries) {
    std::optional<Chromaticities> primaries = cicpChromaticities(cicpPrimaries);
    if (!primaries || cicpPrimaries == 2) {  // none or "unspecified": HDR is made in BT.2020
        hdr.primariesAssumed = true;
        primaries = cicpChromaticities(kBt2020);
    }
    hdr.source.toLinearSrgb = toLinearSrgb(*primaries);
    const Matrix toXyz = rgbToXyz(*primaries);
    hdr.source.luminance = {toXyz[3], toXyz[4], toXyz[5]};
}

// A profile's red curve against the PQ and HLG curves, both normalised to 1 at the top.
HdrTransfer transferOfCurve(const cmsToneCurve* curve) {
    if (!curve) return HdrTransfer::None;
    bool pq = true, hlg = true;
    const double hlgTop = hlgToScene(1.0);
    for (int i = 1; i < 20; ++i) {
        const double e = i / 20.0;
        const double v = lcms2().cmsEvalToneCurveFloat(curve, float(e));
        const double pqValue = pqToNits(e) / 10000, hlgValue = hlgToScene(e) / hlgTop;
        pq = pq && std::abs(v - pqValue) <= 0.002 + 0.02 * pqValue;
        hlg = hlg && std::abs(v - hlgValue) <= 0.002 + 0.02 * hlgValue;
    }
    return pq ? HdrTransfer::Pq : hlg ? HdrTransfer::Hlg : HdrTransfer::None;
}

// An ICC profile of HDR samples: by its H.273 tag (ICC.1:2022), else by curves that are PQ's
// or HLG's over a matrix of colorants.
std::optional<HdrAnalysis> hdrOfProfile(const QByteArray& icc) {
    if (!lcms2Table().ok()) return std::nullopt;  // convertToSrgb says why
    const Profile profile(lcms2().cmsOpenProfileFromMemTHR(lcmsContext(), icc.constData(),
                                                           cmsUInt32Number(icc.size())));
    if (!profile || lcms2().cmsGetColorSpace(profile.get()) != cmsSigRgbData) return std::nullopt;
    HdrAnalysis hdr;
    int cicpPrimaries = 0;
    if (const auto* video = static_cast<const cmsVideoSignalType*>(
            lcms2().cmsReadTag(profile.get(), cmsSigcicpTag))) {
        hdr.source.transfer = hdrTransferOf(video->TransferCharacteristics);
        cicpPrimaries = video->ColourPrimaries;
    } else {
        hdr.source.transfer = transferOfCurve(
            static_cast<const cmsToneCurve*>(lcms2().cmsReadTag(profile.get(), cmsSigRedTRCTag)));
    }
    if (hdr.source.transfer == HdrTransfer::None) return std::nullopt;
    if (cicpChromaticities(cicpPrimaries) && cicpPrimaries != 2) {
        takePrimaries(hdr, cicpPrimaries);
        return hdr;
    }
    // The colorants, adapted to the profile connection space's D50, against sRGB's own.
    const Profile srgb(lcms2().cmsCreate_sRGBProfileTHR(lcmsContext()));
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                     cmsSigBlueColorantTag};
    Matrix file{}, reference{};
    for (int c = 0; c < 3; ++c) {
        const auto* a = static_cast<const cmsCIEXYZ*>(lcms2().cmsReadTag(profile.get(), tags[c]));
        const auto* b = static_cast<const cmsCIEXYZ*>(lcms2().cmsReadTag(srgb.get(), tags[c]));
        if (!a || !b) {
            takePrimaries(hdr, 0);
            return hdr;
        }
        file[c] = a->X, file[3 + c] = a->Y, file[6 + c] = a->Z;
        reference[c] = b->X, reference[3 + c] = b->Y, reference[6 + c] = b->Z;
    }
    hdr.source.toLinearSrgb = multiplied(inverted(reference), file);
    hdr.source.luminance = {file[3], file[4], file[5]};
    return hdr;
}

std::optional<HdrAnalysis> hdrOf(const ColourDescription& c) {
    std::optional<HdrAnalysis> hdr;
    if (!c.icc.isEmpty()) {
        hdr = hdrOfProfile(c.icc);
    } else if (!c.unreadable && c.gamma <= 0 && hdrTransferOf(c.cicpTransfer) != HdrTransfer::None) {
        hdr.emplace();
        hdr->source.transfer = hdrTransferOf(c.cicpTransfer);
        takePrimaries(*hdr, c.cicpPrimaries);
    }
    if (hdr) hdr->source.peakNits = c.peakNits;
    return hdr;
}

}  // namespace

bool describesSrgb(const ColourDescription& colour) {
    if (saysNothing(colour)) return true;
    if (!colour.icc.isEmpty() || colour.unreadable) return false;
    if (colour.gamma > 0) return !pngProfile(colour);
    if (cicpGiven(colour)) return cicpIsSrgb(colour);
    return false;  // EXIF's mark of Adobe RGB alone
}

QString colourLibraryFailure() { return lcms2Table().failure; }

bool describesHdr(const ColourDescription& colour) { return hdrOf(colour).has_value(); }

std::optional<HdrConversion> hdrConversionOf(const ColourDescription& colour, SampleLayout layout) {
    if (describesSrgb(colour) || familyOf(layout) == Family::Cmyk) return std::nullopt;
    const std::optional<HdrAnalysis> hdr = hdrOf(colour);
    if (!hdr) return std::nullopt;
    return HdrConversion{hdr->source, hdr->primariesAssumed
                                          ? ColourVerdict::ToneMappedPrimariesAssumed
                                          : ColourVerdict::ToneMapped};
}

ColourVerdict convertToSrgb(const SampleRows& in, const ColourDescription& colour, QImage& out) {
    if (describesSrgb(colour)) return repack(in, out, ColourVerdict::Srgb);
    if (const std::optional<HdrConversion> hdr = hdrConversionOf(colour, in.layout)) {
        toneMapToSrgb(in, hdr->source, out);
        return hdr->verdict;
    }
    if (colour.unreadable) return repack(in, out, ColourVerdict::Ignored);
    // Not a damaged profile but a missing library: the load fails, naming it.
    if (!lcms2Table().ok()) return ColourVerdict::LibraryMissing;
    const std::shared_ptr<Transform> transform = transformFor(colour, in.layout);
    if (!transform) return repack(in, out, ColourVerdict::Ignored);
    const cmsUInt32Number inFormat = lcms2().cmsGetTransformInputFormat(transform->handle);
    const int width = out.width();
    writableRows(out);
    inRowBands(out.height(), bandsFor(out.height()), [&](int, int from, int to) {
        if (from >= to) return;
        lcms2().cmsDoTransformLineStride(
            transform->handle, in.bits + qsizetype(from) * in.bytesPerLine, bandRow(out, from),
            cmsUInt32Number(width), cmsUInt32Number(to - from), cmsUInt32Number(in.bytesPerLine),
            cmsUInt32Number(out.bytesPerLine()), 0, 0);
        settleAlpha(in, inFormat, out, from, to);
    });
    return ColourVerdict::Converted;
}

}  // namespace ordelux
