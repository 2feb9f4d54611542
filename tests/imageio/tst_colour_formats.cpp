// Colour profiles to sRGB and the formats of photos today (HEIC, AVIF, JPEG XL, TIFF): files
// made by the Debian tools at test time, each checked against an independent decode.
#include <lcms2.h>

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QtEndian>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "core/row_bands.h"
#include "crafted_pictures.h"
#include "hdr_scene.h"
#include "imageio/colour_profile.h"
#include "imageio/decoders/heif_decoder.h"
#include "imageio/decoders/png_decoder.h"
#include "imageio/picture_header.h"
#include "imageio/picture_loader.h"
#include "imageio/picture_reasons.h"
#include "imageio_fixtures.h"
#include "test_support.h"

using namespace ordelux;

Q_DECLARE_METATYPE(ordelux::ColourVerdict)

namespace {

// Absolute paths, because the tools run inside a temporary folder. The colord and ghostscript
// profiles must be installed there, or the rows that name them fail.
const QString kSrgbProfile = QStringLiteral("/usr/share/color/icc/colord/sRGB.icc");
const QString kAdobeProfile = QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc");
const QString kProPhotoProfile = QStringLiteral("/usr/share/color/icc/colord/ProPhotoRGB.icc");
const QString kPressProfile = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");

// A sink that keeps the rows given it and counts how often each came, needing `needed`.
class RowsKept : public PictureRowSink {
  public:
    explicit RowsKept(std::pair<int, int> needed) : needed_(needed) {}
    bool begin(QSize size, int) override {
        kept = QImage(size, QImage::Format_RGB32);
        kept.fill(Qt::black);
        (void)kept.bits();  // writable once, before the decoders' threads write
        given.assign(std::size_t(size.height()), 0);
        return true;
    }
    void rows(int at, const QRgb* const* rows, int count) override {
        for (int i = 0; i < count; ++i) {
            std::memcpy(const_cast<uchar*>(kept.constScanLine(at + i)), rows[i],
                        std::size_t(kept.width()) * 4);
            const std::lock_guard lock(mutex_);
            ++given[std::size_t(at + i)];
        }
    }
    std::pair<int, int> neededRows() const override { return needed_; }
    QImage kept;
    std::vector<int> given;

  private:
    const std::pair<int, int> needed_;
    std::mutex mutex_;
};

// Peak signal-to-noise ratio over R, G and B, in dB.
double psnr(const QImage& a, const QImage& b) {
    // Pictures of different sizes give -1, which lies below every floor used here, so a wrong size
    // fails the comparison instead of reading past a row. Both pictures must have 32 bits a dot,
    // as their rows are read as QRgb.
    if (a.size() != b.size()) return -1;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const double dr = qRed(p[x]) - qRed(q[x]), dg = qGreen(p[x]) - qGreen(q[x]),
                         db = qBlue(p[x]) - qBlue(q[x]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    // The mean is taken over three samples a dot. With every sample off by 5 it is 25, and
    // 10·log10(65025 / 25) gives about 34.2 dB. Equal pictures would divide by zero, so they get a
    // fixed 99 dB.
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The conversion to RGB32 gives psnr the 32-bit rows it needs, whatever depth the PNG has. A file
// that can't be read becomes a null picture of size 0×0.
QImage readPng(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB32); }

// A Display P3 profile (no Debian package ships one), made with lcms2: P3 primaries, D65,
// sRGB's curve.
QString displayP3Profile(const TempFolder& folder);

// Chunks put just after a PNG's header chunk.
QByteArray withChunksAfterHeader(QByteArray png, const QByteArray& chunks) {
    png.insert(8 + 25, chunks);
    return png;
}
QByteArray be32Bytes(quint32 v) {
    QByteArray b(4, 0);
    qToBigEndian<quint32>(v, b.data());
    return b;
}

// A PQ or HLG profile with BT.2020's primaries, made with lcms2: by its H.273 tag, or by its
// curves alone (as libjxl writes them).
QByteArray hdrProfile(bool hlg, bool cicpTag) {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.708, 0.292, 1.0}, {0.170, 0.797, 1.0}, {0.131, 0.046, 1.0}};
    std::vector<float> table(4096);
    for (int i = 0; i < 4096; ++i) {
        const double e = i / 4095.0;
        if (hlg) {
            const double a = 0.17883277, b = 0.28466892, c = 0.55991073;
            const double top = (std::exp((1 - c) / a) + b) / 12;
            table[i] = float((e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12) / top);
        } else {
            const double m1 = 2610.0 / 16384, m2 = 2523.0 / 32, c1 = 3424.0 / 4096,
                         c2 = 2413.0 / 128, c3 = 2392.0 / 128;
            const double p = std::pow(e, 1 / m2);
            table[i] = float(std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1));
        }
    }
    cmsToneCurve* curve = cmsBuildTabulatedToneCurveFloat(nullptr, 4096, table.data());
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsSetProfileVersion(profile, 4.4);
    if (cicpTag) {
        cmsVideoSignalType video{9, quint8(hlg ? 18 : 16), 0, 1};
        cmsWriteTag(profile, cmsSigcicpTag, &video);
    }
    cmsUInt32Number bytes = 0;
    cmsSaveProfileToMem(profile, nullptr, &bytes);
    QByteArray icc(int(bytes), 0);
    cmsSaveProfileToMem(profile, icc.data(), &bytes);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return icc;
}

// 16-bit samples over the whole range, highlights among them, that differ from pixel to pixel
// and from row to row: R, G, B and alpha as Qt's RGBA64 words.
QImage deepSamples(int width, int height) {
    QImage samples(width, height, QImage::Format_RGBA64);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgba64*>(samples.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto word = [&](int c) {
                return quint16((qint64(x) * (40503 + 7 * c) + y * (9973 + 13 * c) + c * 21001) %
                               65536);
            };
            line[x] = QRgba64::fromRgba64(word(0), word(1), word(2), word(3));
        }
    }
    return samples;
}

// The samples as a 16-bit PNG of a colour type (0 grey, 2 RGB, 4 grey and alpha, 6 RGBA; grey
// taken from red), its rows in order or Adam7's passes, with chunks after its header; and the
// samples as libpng widens them (grey to R = G = B, no alpha to opaque).
struct DeepPng {
    QByteArray bytes;
    QImage widened;
};
DeepPng deepPngOf(const QImage& samples, int colourType, bool interlaced,
                  const QByteArray& chunks) {
    const bool grey = !(colourType & 2), alpha = colourType & 4;
    const int width = samples.width(), height = samples.height();
    QImage widened(samples.size(), QImage::Format_RGBA64);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgba64*>(samples.constScanLine(y));
        auto* out = reinterpret_cast<QRgba64*>(widened.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = QRgba64::fromRgba64(in[x].red(), grey ? in[x].red() : in[x].green(),
                                         grey ? in[x].red() : in[x].blue(),
                                         alpha ? in[x].alpha() : 65535);
    }
    const auto put = [](QByteArray& raw, quint16 w) { raw += char(w >> 8), raw += char(w & 255); };
    const auto pixel = [&](QByteArray& raw, int x, int y) {
        const QRgba64 p = reinterpret_cast<const QRgba64*>(samples.constScanLine(y))[x];
        put(raw, p.red());
        if (!grey) put(raw, p.green()), put(raw, p.blue());
        if (alpha) put(raw, p.alpha());
    };
    QByteArray raw;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            raw += '\0';
            for (int x = 0; x < width; ++x) pixel(raw, x, y);
        }
    } else {
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : passes) {
            if (p[0] >= width) continue;
            for (int y = p[1]; y < height; y += p[3]) {
                raw += '\0';
                for (int x = p[0]; x < width; x += p[2]) pixel(raw, x, y);
            }
        }
    }
    QByteArray header = be32Bytes(quint32(width)) + be32Bytes(quint32(height));
    header += char(16), header += char(colourType), header += QByteArray(2, '\0');
    header += char(interlaced ? 1 : 0);
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + chunks +
                           pngChunk("IDAT", zlibOf(raw)) + pngChunk("IEND", {});
    return {png, widened};
}
}  // namespace

namespace {
QString displayP3Profile(const TempFolder& folder) {
    // The profile is written into the caller's folder and lives as long as that does. The path
    // returned is used as an argument for ImageMagick.
    const QString path = folder.path("p3.icc");
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    // lcms2's parametric type 4 takes g, a, b, c, d: (a·x + b)^g from d upwards and c·x below it.
    // This is the decoding direction, from sample to light, the inverse of linearToSrgb above.
    const double srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    // One curve stands for all three channels, so it is freed once, after the profile that was
    // built from it has been saved and closed.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsSaveProfileToFile(profile, QFile::encodeName(path).constData());
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return path;
}
}  // namespace

class TestColourFormats : public QObject {
    Q_OBJECT
  private slots:
    // Each row: a file made from an sRGB picture through a real profile by ImageMagick or the
    // format's own encoder, and an independent colour-managed decode of it. Ours must come
    // within 1 dB of that decode's PSNR against the sRGB original, and clearly above what the
    // samples give when their profile is ignored.
    void profilesAreConvertedToSrgb_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("make");       // {src} {p3} {srgb} {adobe} {prophoto} {press}
        QTest::addColumn<QStringList>("reference");  // decodes {file} to ref.png, colour-managed
        // Well above what the samples give with their profile ignored: the figures
        // (Adobe RGB 34 dB, ProPhoto 25, Display P3 40, CMYK 19.5) and 3 dB more.
        QTest::addColumn<double>("floor");
        const QStringList magickRef{"convert", "{file}", "-profile", "{srgb}", "ref.png"};
        const QStringList heifRef{"heif-convert", "{file}", "decoded.png"};
        const auto toProfile = [](const QString& profile, const QStringList& options,
                                  const QString& out) {
            return QStringList{"convert", "{src}", "-profile", "{srgb}", "-profile", profile}
                   << options << out;
        };
        QTest::newRow("JPEG, Adobe RGB")
            << "adobe.jpg" << toProfile("{adobe}", {"-quality", "95"}, "adobe.jpg") << magickRef
            << 37.0;
        QTest::newRow("JPEG, ProPhoto RGB")
            << "prophoto.jpg" << toProfile("{prophoto}", {"-quality", "95"}, "prophoto.jpg")
            << magickRef << 28.0;
        QTest::newRow("JPEG, CMYK press profile")
            << "press.jpg" << toProfile("{press}", {"-quality", "95"}, "press.jpg") << magickRef
            << 22.5;
        QTest::newRow("PNG 8-bit, Display P3")
            << "p3.png" << toProfile("{p3}", {}, "p3.png") << magickRef << 43.0;
        QTest::newRow("PNG 16-bit, Display P3")
            << "p3-16.png"
            << QStringList{"convert",  "{src}", "-depth", "16", "-profile",       "{srgb}",
                           "-profile", "{p3}",  "-depth", "16", "PNG48:p3-16.png"}
            << QStringList{"convert", "{file}", "-profile", "{srgb}", "-depth", "8", "ref.png"}
            << 43.0;
        QTest::newRow("WebP, Display P3")
            << "p3.webp" << toProfile("{p3}", {"-define", "webp:lossless=true"}, "p3.webp")
            << magickRef << 43.0;
        QTest::newRow("TIFF 8-bit, Display P3")
            << "p3.tif" << toProfile("{p3}", {"-compress", "lzw"}, "p3.tif") << magickRef << 43.0;
        QTest::newRow("TIFF 16-bit, ProPhoto RGB")
            << "pp16.tif"
            << toProfile("{prophoto}", {"-depth", "16", "-compress", "zip"}, "pp16.tif")
            << QStringList{"convert", "{file}", "-profile", "{srgb}", "-depth", "8", "ref.png"}
            << 28.0;
        QTest::newRow("TIFF, CMYK press profile")
            << "press.tif" << toProfile("{press}", {}, "press.tif") << magickRef << 22.5;
        QTest::newRow("HEIC, Display P3")
            << "p3.heic" << QStringList{"heif-enc", "-q", "95", "p3src.png", "-o", "p3.heic"}
            << heifRef << 43.0;
        QTest::newRow("AVIF, Display P3")
            << "p3.avif"
            << QStringList{"avifenc", "-s", "8", "--min", "0", "--max", "8", "p3src.png", "p3.avif"}
            << heifRef << 43.0;
        QTest::newRow("JPEG XL lossless, Adobe RGB")
            << "adobe.jxl" << QStringList{"cjxl", "adobesrc.png", "adobe.jxl", "-d", "0"}
            << QStringList{"djxl", "{file}", "decoded.png"} << 37.0;
        QTest::newRow("JPEG XL lossy, Display P3")
            << "p3.jxl" << QStringList{"cjxl", "p3src.png", "p3.jxl", "-d", "0.5"}
            << QStringList{"djxl", "{file}", "decoded.png"} << 40.0;
    }
    void profilesAreConvertedToSrgb() {
        QFETCH(QString, file);
        QFETCH(QStringList, make);
        QFETCH(QStringList, reference);
        QFETCH(double, floor);
        TempFolder folder;
        const QImage original = photoLike(192, 128);
        QVERIFY(original.save(folder.path("src.png")));
        const QString p3 = displayP3Profile(folder);
        const auto filled = [&](QStringList command) {
            for (QString& word : command)
                word.replace("{src}", "src.png")
                    .replace("{p3}", p3)
                    .replace("{srgb}", kSrgbProfile)
                    .replace("{adobe}", kAdobeProfile)
                    .replace("{prophoto}", kProPhotoProfile)
                    .replace("{press}", kPressProfile)
                    .replace("{file}", file);
            return command;
        };
        // The encoders' sources: the picture in the profile, as PNG with its iCCP.
        RUN(folder.root(), "convert", "src.png", "-profile", kSrgbProfile, "-profile", p3,
            "p3src.png");
        RUN(folder.root(), "convert", "src.png", "-profile", kSrgbProfile, "-profile",
            kAdobeProfile, "adobesrc.png");
        {
            const QString failed = runTool(filled(make), folder.root());
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        {
            const QString failed = runTool(filled(reference), folder.root());
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        // heif-convert and djxl keep the file's profile in their PNG: ImageMagick converts it.
        if (QFile::exists(folder.path("decoded.png")))
            RUN(folder.root(), "convert", "decoded.png", "-profile", kSrgbProfile, "ref.png");
        const QImage referenceDecode = readPng(folder.path("ref.png"));

        QStringList warnings;
        PictureLoadOptions options;
        options.warn = [&](PictureWarning) { warnings << "warned"; };
        const Result<QImage> ours = LoadPicture(folder.path(file), options);
        QVERIFY2(ours.ok(), qPrintable(describe(ours.error)));
        QVERIFY(warnings.isEmpty());
        const double oursDb = psnr(ours.value, original);
        const double referenceDb = psnr(referenceDecode, original);
        qInfo("%s: ours %.1f dB, reference %.1f dB", qPrintable(file), oursDb, referenceDb);
        QVERIFY2(
            oursDb >= referenceDb - 1.0,
            qPrintable(QStringLiteral("ours %1 dB, reference %2 dB").arg(oursDb).arg(referenceDb)));
        QVERIFY2(oursDb >= floor, qPrintable(QStringLiteral("ours %1 dB").arg(oursDb)));
    }

    // HDR photos (PQ and HLG, 10 to 16 bits) as the phones' formats carry them, made from one
    // scene whose SDR rendition is known: tone-mapped, diffuse white and 18 % grey land where the
    // SDR picture has them, the highlights roll off instead of clipping, no warning.
    void hdrPhotosAreToneMapped_data() {
        QTest::addColumn<bool>("hlg");
        QTest::addColumn<QByteArray>("pngChunks");  // put into hdr.png after its header
        QTest::addColumn<QStringList>("make");      // from samples.png (no colour chunk)
        QTest::addColumn<QString>("file");
        const auto cicp = [](int transfer) {
            return pngChunk("cICP", QByteArray::fromRawData("\x09", 1) + char(transfer) +
                                        QByteArray("\x00\x01", 2));
        };
        const auto iccp = [](const QByteArray& icc) {
            return pngChunk("iCCP", QByteArray("hdr\0\0", 5) + qCompress(icc).mid(4));
        };
        const auto avif = [](const char* cicpCodes, const char* depth) {
            return QStringList{"avifenc", "-s", "8", "--min", "0", "--max", "10", "-d", depth,
                               "--cicp", cicpCodes, "samples.png", "a.avif"};
        };
        const auto jxl = [](const char* space, const char* distance) {
            return QStringList{"cjxl", "samples.png", "a.jxl", "-d", distance, "-x",
                               QStringLiteral("color_space=%1").arg(space)};
        };
        QTest::newRow("PNG 16-bit, cICP PQ") << false << cicp(16) << QStringList() << "hdr.png";
        QTest::newRow("PNG 16-bit, cICP HLG") << true << cicp(18) << QStringList() << "hdr.png";
        QTest::newRow("PNG, PQ profile by its cicp tag")
            << false << iccp(hdrProfile(false, true)) << QStringList() << "hdr.png";
        QTest::newRow("PNG, HLG profile by its curves")
            << true << iccp(hdrProfile(true, false)) << QStringList() << "hdr.png";
        QTest::newRow("AVIF 10-bit PQ") << false << QByteArray() << avif("9/16/9", "10") << "a.avif";
        QTest::newRow("AVIF 12-bit PQ") << false << QByteArray() << avif("9/16/9", "12") << "a.avif";
        QTest::newRow("AVIF 10-bit HLG") << true << QByteArray() << avif("9/18/9", "10") << "a.avif";
        // heif-enc writes no colr box: the HEIC is made through libheif's encoder API.
        const auto heic = [](const char* cicpCodes, const char* depth) {
            return QStringList{ORDELUX_HDR_FIXTURE, "heic", cicpCodes, depth, "samples.png",
                               "a.heic"};
        };
        QTest::newRow("HEIC 10-bit PQ") << false << QByteArray() << heic("9/16/9", "10") << "a.heic";
        QTest::newRow("HEIC 10-bit HLG") << true << QByteArray() << heic("9/18/9", "10") << "a.heic";
        QTest::newRow("HEIC 12-bit PQ, 4:4:4")
            << false << QByteArray() << heic("9/16/9", "12:444") << "a.heic";
        QTest::newRow("JPEG XL lossy PQ")
            << false << QByteArray() << jxl("RGB_D65_202_Rel_PeQ", "0.3") << "a.jxl";
        QTest::newRow("JPEG XL lossless PQ")
            << false << QByteArray() << jxl("RGB_D65_202_Rel_PeQ", "0") << "a.jxl";
        QTest::newRow("JPEG XL lossy HLG")
            << true << QByteArray() << jxl("RGB_D65_202_Rel_HLG", "0.3") << "a.jxl";
    }
    void hdrPhotosAreToneMapped() {
        QFETCH(bool, hlg);
        QFETCH(QByteArray, pngChunks);
        QFETCH(QStringList, make);
        QFETCH(QString, file);
        TempFolder folder;
        const HdrScene scene = hdrScene(hlg);
        QVERIFY(scene.hdr.save(folder.path("samples.png")));
        if (make.isEmpty()) {
            writeBytes(folder.path(file),
                       withChunksAfterHeader(fileBytes(folder.path("samples.png")), pngChunks));
        } else {
            const QString failed = runTool(make, folder.root());
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        QStringList warnings;
        PictureLoadOptions options;
        options.warn = [&](PictureWarning) { warnings << "warned"; };
        const Result<QImage> ours = LoadPicture(folder.path(file), options);
        QVERIFY2(ours.ok(), qPrintable(describe(ours.error)));
        QVERIFY(warnings.isEmpty());
        QString levels;
        for (int i = 0; i < kPatches; ++i) levels += QString::number(patchLevel(ours.value, i), 'f', 1) + ' ';
        const double db = psnr(ours.value, scene.sdr);
        qInfo("%s: %.1f dB, patches %s", QTest::currentDataTag(), db, qPrintable(levels));
        QVERIFY2(std::abs(patchLevel(ours.value, kGreyPatch) - 118) <= 12, qPrintable(levels));
        for (int i = 1; i < kPatches; ++i)
            QVERIFY2(patchLevel(ours.value, i) > patchLevel(ours.value, i - 1) + 0.5,
                     qPrintable(levels));
        QVERIFY2(db >= 36, qPrintable(QString::number(db)));
    }

    // The roll-off scales R, G and B alike: a bright orange keeps its hue and saturation where a
    // roll-off per channel would bleach it towards white.
    void hdrHighlightsKeepTheirHue() {
        const double ratios[3] = {1.0, 0.5, 0.25};
        QImage samples(1, 1, QImage::Format_RGBA64);
        quint16 words[4];
        for (int c = 0; c < 3; ++c)
            words[c] = quint16(std::lround(pqSignal(500 * ratios[c]) * 65535));
        words[3] = 65535;
        std::memcpy(samples.bits(), words, sizeof words);
        ColourDescription colour;
        colour.cicpPrimaries = 1;
        colour.cicpTransfer = 16;
        QImage out(1, 1, QImage::Format_RGB32);
        QCOMPARE(convertToSrgb({samples.constBits(), samples.bytesPerLine(), SampleLayout::Rgba16},
                               colour, out),
                 ColourVerdict::ToneMapped);
        const QRgb p = out.pixel(0, 0);
        const double r = srgbToLinear(qRed(p) / 255.0), g = srgbToLinear(qGreen(p) / 255.0),
                     b = srgbToLinear(qBlue(p) / 255.0);
        QVERIFY2(qRed(p) > 245 && qRed(p) < 255, qPrintable(QString::number(qRed(p))));
        QVERIFY2(std::abs(g / r - 0.5) < 0.02 && std::abs(b / r - 0.25) < 0.02,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p))));
    }

    // An HDR file is warned of only for what could not be honoured: primaries not known here
    // are taken as BT.2020's, and the warning says so.
    void hdrWithUnknownPrimariesIsWarnedOf() {
        TempFolder folder;
        const HdrScene scene = hdrScene(false);
        QVERIFY(scene.hdr.save(folder.path("samples.png")));
        const QByteArray cicp = pngChunk("cICP", QByteArray("\x03\x10\x00\x01", 4));
        writeBytes(folder.path("hdr.png"),
                   withChunksAfterHeader(fileBytes(folder.path("samples.png")), cicp));
        QList<PictureWarning> warnings;
        PictureLoadOptions options;
        options.warn = [&](PictureWarning w) { warnings << w; };
        const Result<QImage> ours = LoadPicture(folder.path("hdr.png"), options);
        QVERIFY2(ours.ok(), qPrintable(describe(ours.error)));
        QCOMPARE(warnings, QList<PictureWarning>{PictureWarning::HdrPrimariesAssumed});
        QVERIFY(psnr(ours.value, scene.sdr) >= 36);
    }

    // A 16-bit HDR PNG is mapped in bands of rows as libpng hands them over (its passes first,
    // when interlaced): the same pixels as the mapping of the whole picture's samples, whatever
    // the layout, the number of bands, and the threads beside the decoding.
    void hdrPngMappedAsItsWholeSamples_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("colourType");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<int>("transfer");
        QTest::addColumn<int>("threads");  // 0: as many as the machine gives
        // 32 rows a band at 4096: more bands than buffers, the last one short.
        QTest::newRow("RGB, PQ, bands reused") << QSize(4096, 301) << 2 << false << 16 << 0;
        QTest::newRow("RGB, PQ, no thread beside") << QSize(4096, 301) << 2 << false << 16 << 1;
        QTest::newRow("RGBA, HLG, one thread beside") << QSize(4096, 150) << 6 << false << 18 << 2;
        QTest::newRow("grey, PQ") << QSize(999, 555) << 0 << false << 16 << 0;
        QTest::newRow("grey and alpha, HLG") << QSize(333, 97) << 4 << false << 18 << 0;
        QTest::newRow("two rows a band") << QSize(65535, 11) << 2 << false << 16 << 0;
        QTest::newRow("one row") << QSize(700, 1) << 6 << false << 16 << 0;
        QTest::newRow("interlaced RGB, PQ") << QSize(301, 203) << 2 << true << 16 << 0;
        QTest::newRow("interlaced RGBA, HLG") << QSize(4096, 70) << 6 << true << 18 << 1;
    }
    void hdrPngMappedAsItsWholeSamples() {
        QFETCH(QSize, size);
        QFETCH(int, colourType);
        QFETCH(bool, interlaced);
        QFETCH(int, transfer);
        QFETCH(int, threads);
        const DeepPng png = deepPngOf(
            deepSamples(size.width(), size.height()), colourType, interlaced,
            pngChunk("cICP", QByteArray("\x09", 1) + char(transfer) + QByteArray("\x00\x01", 2)));
        ColourDescription colour;
        colour.cicpPrimaries = 9;
        colour.cicpTransfer = transfer;
        QImage expected(size, colourType & 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const SampleLayout layout =
            colourType & 2 ? SampleLayout::Rgba16 : SampleLayout::Rgba16Grey;
        QCOMPARE(convertToSrgb({png.widened.constBits(), png.widened.bytesPerLine(), layout},
                               colour, expected),
                 ColourVerdict::ToneMapped);
        std::optional<BandShare> share;
        if (threads > 0) share.emplace(threads);
        const Result<SrgbPicture> ours = decodePng(png.bytes);
        QVERIFY2(ours.ok(), qPrintable(describe(ours.error)));
        QCOMPARE(ours.value.colour, ColourVerdict::ToneMapped);
        QCOMPARE(ours.value.image.format(), expected.format());
        QCOMPARE_PICTURES(ours.value.image, expected);
    }

    // A 16-bit HDR PNG whose rows stop short, or whose data is damaged part way, is refused as
    // an 8-bit one is, the bands already handed over to the mapping or not.
    void hdrPngDamagedPartWayIsRefused_data() {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("threads");
        QTest::newRow("cut short") << true << 0;
        QTest::newRow("cut short, no thread beside") << true << 1;
        QTest::newRow("damaged data") << false << 0;
        QTest::newRow("damaged data, no thread beside") << false << 1;
    }
    void hdrPngDamagedPartWayIsRefused() {
        QFETCH(bool, cut);
        QFETCH(int, threads);
        QByteArray bytes = deepPngOf(deepSamples(4096, 400), 2, false,
                                     pngChunk("cICP", QByteArray("\x09\x10\x00\x01", 4)))
                               .bytes;
        const qsizetype data = pngChunkAt(bytes, "IDAT") + 8;
        const qsizetype at = data + (bytes.size() - data) * 3 / 5;
        if (cut) {
            bytes.truncate(at);
        } else {
            for (int i = 0; i < 64; ++i) bytes[at + i] = char(~bytes[at + i]);
        }
        std::optional<BandShare> share;
        if (threads > 0) share.emplace(threads);
        const Result<SrgbPicture> refused = decodePng(bytes);
        QVERIFY2(isReason(refused.error, cut ? reason::kIncomplete : reason::kCorrupt),
                 qPrintable(describe(refused.error)));
    }

    // Pictures whose sides are not multiples of the codec's block: the coded picture is padded
    // past the size the file shows, and is cropped back by libheif.
    void heifOfOddSizesLoads_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<QString>("file");
        for (const char* file : {"a.heic", "a.avif"}) {
            QTest::addRow("%s 300x204", file) << QSize(300, 204) << false << file;
            QTest::addRow("%s 29x100", file) << QSize(29, 100) << false << file;
            QTest::addRow("%s 32x32 grey", file) << QSize(32, 32) << true << file;
            QTest::addRow("%s 16x16 grey", file) << QSize(16, 16) << true << file;
        }
    }
    void heifOfOddSizesLoads() {
        QFETCH(QSize, size);
        QFETCH(bool, grey);
        QFETCH(QString, file);
        TempFolder folder;
        QImage source = photoLike(size.width(), size.height());
        if (grey) source = source.convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(source.save(folder.path("src.png")));
        if (file.endsWith(".heic"))
            RUN(folder.root(), "heif-enc", "-q", "95", "src.png", "-o", file);
        else
            RUN(folder.root(), "avifenc", "--min", "0", "--max", "4", "src.png", file);
        const Result<QImage> ours = LoadPicture(folder.path(file));
        QVERIFY2(ours.ok(), qPrintable(describe(ours.error)));
        QCOMPARE(ours.value.size(), size);
        const double db = psnr(ours.value, source.convertToFormat(QImage::Format_RGB32));
        // A misplaced crop scores below 15; x265 on a picture this small varies between 24 and 30.
        QVERIFY2(db > 20, qPrintable(QString::number(db)));
    }

    // A phone's tile grid: its tiles decoded side by side give the very pixels of libheif's
    // whole decode, over grids with a part-filled last row and column (down to 2 pixels), one
    // tile alone, and grids turned as a phone held upright turns them ('irot').
    void heifGridTilesGiveTheWholePicture_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("tile");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("4 x 3 tiles, the last row and column in part")
            << QSize(200, 136) << 64 << 0 << true;
        QTest::newRow("2 x 2 tiles, exactly") << QSize(128, 128) << 64 << 0 << true;
        QTest::newRow("a last column of 2 pixels") << QSize(130, 70) << 64 << 0 << true;
        QTest::newRow("one tile") << QSize(48, 40) << 64 << 0 << true;
        QTest::newRow("turned a quarter") << QSize(200, 136) << 64 << 90 << true;
        QTest::newRow("turned a half") << QSize(130, 70) << 64 << 180 << true;
        QTest::newRow("turned three quarters") << QSize(200, 136) << 64 << 270 << true;
    }
    void heifGridTilesGiveTheWholePicture() {
        QFETCH(QSize, size);
        QFETCH(int, tile);
        QFETCH(int, rotation);
        QFETCH(bool, sideBySide);
        TempFolder folder;
        QVERIFY(photoLike(size.width(), size.height()).save(folder.path("src.png")));
        RUN(folder.root(), ORDELUX_HEIF_GRID_FIXTURE, "src.png", QString::number(tile), "92",
            "grid.heic", QString::number(rotation));
        const QByteArray data = fileBytes(folder.path("grid.heic"));
        bool tiled = !sideBySide;
        const Result<SrgbPicture> ours = decodeHeif(data, 0, HeifTiles::SideBySide, &tiled);
        QVERIFY2(ours.ok(), qPrintable(describe(ours.error)));
        QCOMPARE(tiled, sideBySide);
        QCOMPARE(ours.value.image.size(), rotation % 180 ? size.transposed() : size);
        // Again: the tiles land where they belong however the threads take them.
        for (int round = 0; round < 3; ++round) {
            const Result<SrgbPicture> whole = decodeHeif(data, 0, HeifTiles::Whole);
            const Result<SrgbPicture> again = decodeHeif(data, 0, HeifTiles::SideBySide);
            QVERIFY2(whole.ok() && again.ok(), qPrintable(describe(whole.error)));
            QString difference = pictureDifference(ours.value.image, whole.value.image);
            QVERIFY2(difference.isEmpty(), qPrintable("whole: " + difference));
            difference = pictureDifference(again.value.image, ours.value.image);
            QVERIFY2(difference.isEmpty(), qPrintable("side by side again: " + difference));
        }
        // Against the picture it was made of: the tiles stand where they belong, turned as asked.
        // x265 codes these small tiles differently with the threads it has (19.6 to 42 dB seen
        // here, a grid of 130 x 70 the lowest); the picture unturned or misplaced is far below.
        const QImage source =
            photoLike(size.width(), size.height()).convertToFormat(QImage::Format_RGB32);
        const QImage got = ours.value.image.convertToFormat(QImage::Format_RGB32);
        const double db = psnr(got, source.transformed(QTransform().rotate(-rotation)));
        QVERIFY2(db > 15, qPrintable(QString::number(db)));
        if (rotation)
            QVERIFY(psnr(got, source.transformed(QTransform().rotate(180 - rotation))) < 15);
    }

    // The rows a sink needs of a grid: only the tiles they lie on are decoded, wherever the
    // grid's turn puts them, and the rows given are the whole decode's, on one thread or in
    // bands; a profile converts them as it converts the whole picture, a damaged one is told.
    void heifGridRowsDecodeOnlyTheirTiles_data() {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<ColourVerdict>("verdict");
        // 200 x 136 in tiles of 64: 4 columns, 3 rows, the last column 8 wide, the last row 8 high.
        const ColourVerdict srgb = ColourVerdict::Srgb;
        QTest::newRow("every row") << 0 << 0 << INT_MAX << "" << 12 << srgb;
        QTest::newRow("the middle tile row") << 0 << 70 << 100 << "" << 4 << srgb;
        QTest::newRow("across two tile rows") << 0 << 60 << 70 << "" << 8 << srgb;
        QTest::newRow("the last row alone") << 0 << 135 << 136 << "" << 4 << srgb;
        // Shown 136 x 200: a tile column x lands on rows 200 - x; column 3's 8 columns on 0 to 8.
        QTest::newRow("turned a quarter: two tile columns") << 90 << 70 << 100 << "" << 6 << srgb;
        QTest::newRow("turned a half: the last tile row") << 180 << 0 << 8 << "" << 4 << srgb;
        QTest::newRow("turned three quarters: the last column")
            << 270 << 192 << 200 << "" << 3 << srgb;
        QTest::newRow("Display P3, converted")
            << 0 << 70 << 100 << "p3" << 4 << ColourVerdict::Converted;
        QTest::newRow("a damaged profile, taken as sRGB")
            << 90 << 0 << 50 << "broken" << 6 << ColourVerdict::Ignored;
    }
    void heifGridRowsDecodeOnlyTheirTiles() {
        QFETCH(int, rotation);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, profile);
        QFETCH(int, tiles);
        QFETCH(ColourVerdict, verdict);
        TempFolder folder;
        QVERIFY(photoLike(200, 136).save(folder.path("src.png")));
        QStringList make{ORDELUX_HEIF_GRID_FIXTURE, "src.png", "64", "90", "grid.heic",
                         QString::number(rotation)};
        if (!profile.isEmpty()) make << profile;
        QVERIFY2(runTool(make, folder.root()).isEmpty(), "the fixture failed");
        const QByteArray data = fileBytes(folder.path("grid.heic"));
        const Result<SrgbPicture> whole = decodeHeif(data, 0, HeifTiles::Whole);
        QVERIFY2(whole.ok(), qPrintable(describe(whole.error)));
        QCOMPARE(whole.value.colour, verdict);
        const QImage& picture = whole.value.image;
        const int end = std::min(last, picture.height());
        for (const int threads : {1, 3}) {
            const BandShare share(threads);
            RowsKept sink({first, last});
            const std::optional<HeifRows> rows = decodeHeifRows(data, sink);
            QVERIFY(rows.has_value());
            QCOMPARE(rows->decodedTiles, tiles);
            QCOMPARE(rows->colour, verdict);
            QCOMPARE(sink.kept.size(), picture.size());
            for (int y = 0; y < picture.height(); ++y) {
                const bool needed = y >= first && y < end;
                QVERIFY2(sink.given[std::size_t(y)] == (needed ? 1 : 0),
                         qPrintable(QStringLiteral("row %1 given %2 times")
                                        .arg(y)
                                        .arg(sink.given[std::size_t(y)])));
            }
            QCOMPARE_PICTURES(sink.kept.copy(0, first, picture.width(), end - first),
                              picture.copy(0, first, picture.width(), end - first));
        }
    }

    // A picture of one image, not a grid, gives no rows: the whole load judges it.
    void heifOfOneImageGivesNoRows() {
        TempFolder folder;
        QVERIFY(photoLike(96, 64).save(folder.path("src.png")));
        RUN(folder.root(), "heif-enc", "-q", "80", "src.png", "-o", "one.heic");
        RowsKept sink({0, INT_MAX});
        QVERIFY(!decodeHeifRows(fileBytes(folder.path("one.heic")), sink).has_value());
        QVERIFY(sink.kept.isNull());
    }

    // A damaged grid (its tile count, sizes or references lying, its boxes running past their
    // ends): every byte of its 'meta' box changed in turn, the tiles are decoded side by side
    // only where that gives libheif's whole picture, and never written outside the picture
    // (this test runs under the address sanitizer too). The coded
    // parameter sets (hvcC) are left whole: libde265 decodes damaged ones into pixels that
    // differ from one decode to the next, whichever way the tiles are decoded.
    void heifGridDamagedEndsAsTheWholeDecode_data() {
        QTest::addColumn<int>("rotation");
        QTest::newRow("upright") << 0;
        QTest::newRow("turned a quarter") << 90;
    }
    void heifGridDamagedEndsAsTheWholeDecode() {
        QFETCH(int, rotation);
        TempFolder folder;
        QVERIFY(photoLike(150, 72).save(folder.path("src.png")));
        RUN(folder.root(), ORDELUX_HEIF_GRID_FIXTURE, "src.png", "64", "60", "grid.heic",
            QString::number(rotation));
        const QByteArray data = fileBytes(folder.path("grid.heic"));
        const qsizetype meta = data.indexOf("meta") - 4;
        QVERIFY(meta > 0);
        const qsizetype metaEnd = meta + qFromBigEndian<quint32>(data.constData() + meta);
        QList<std::pair<qsizetype, qsizetype>> parameterSets;
        for (qsizetype at = data.indexOf("hvcC"); at > 0 && at < metaEnd;
             at = data.indexOf("hvcC", at + 4))
            parameterSets.append({at - 4, at - 4 + qFromBigEndian<quint32>(data.constData() + at - 4)});
        QVERIFY(!parameterSets.isEmpty());
        int sideBySide = 0;
        for (qsizetype at = meta; at < metaEnd; ++at) {
            if (std::any_of(parameterSets.begin(), parameterSets.end(),
                            [at](auto range) { return at >= range.first && at < range.second; }))
                continue;
            for (const int change : {1, 0x80}) {
                QByteArray damaged = data;
                damaged[at] = char(damaged[at] ^ change);
                bool tiled = false;
                const Result<SrgbPicture> ours =
                    decodeHeif(damaged, 0, HeifTiles::SideBySide, &tiled);
                // The rows of a band: each given once, none outside it, and where the tiles were
                // decoded side by side, the picture's.
                RowsKept band({20, 50});
                if (decodeHeifRows(damaged, band)) {
                    const QString where = QString("rows, byte %1 ^ %2").arg(at).arg(change);
                    for (int y = 0; y < int(band.given.size()); ++y)
                        QVERIFY2(band.given[std::size_t(y)] == (y >= 20 && y < 50 ? 1 : 0),
                                 qPrintable(where));
                    if (tiled)
                        QVERIFY2(largestDifference(band.kept.copy(0, 20, band.kept.width(), 30),
                                                   ours.value.image.copy(
                                                       0, 20, band.kept.width(), 30)) == 0,
                                 qPrintable(where));
                }
                // Not tiled, it was libheif's own decode of the whole grid, as before: for a grid
                // whose tiles overlap (coded larger than their place) that gives other pixels
                // from one decode to the next, as its threads take the tiles.
                if (!tiled) continue;
                ++sideBySide;
                const QString where = QString("byte %1 ^ %2").arg(at).arg(change);
                for (int round = 0; round < 2; ++round) {
                    const Result<SrgbPicture> whole = decodeHeif(damaged, 0, HeifTiles::Whole);
                    QVERIFY2(ours.ok() && whole.ok(), qPrintable(where));
                    const QString difference =
                        pictureDifference(ours.value.image, whole.value.image);
                    QVERIFY2(difference.isEmpty(), qPrintable(where + ": " + difference));
                }
            }
        }
        // Most changes leave a grid that is still read (names, unused bits): those were tiled.
        QVERIFY2(sideBySide > 0, qPrintable(QString::number(sideBySide)));
    }

    // Orientation in PNG's eXIf and WebP's EXIF chunks, the TIFF structure alone or after
    // "Exif\0\0", its tag a SHORT or (as some writers store it) a LONG.
    void orientationOfPngAndWebP_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("prefixed");
        QTest::addColumn<int>("type");  // 3 SHORT, 4 LONG
        QTest::addColumn<int>("orientation");
        for (const char* format : {"png", "webp"}) {
            for (const int orientation : {2, 3, 6, 8})
                QTest::addRow("%s, orientation %d", format, orientation)
                    << format << false << 3 << orientation;
            QTest::addRow("%s, after Exif\\0\\0", format) << format << true << 3 << 6;
            QTest::addRow("%s, stored as LONG", format) << format << false << 4 << 6;
        }
    }
    void orientationOfPngAndWebP() {
        QFETCH(QString, format);
        QFETCH(bool, prefixed);
        QFETCH(int, type);
        QFETCH(int, orientation);
        QImage picture(6, 4, QImage::Format_RGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) picture.setPixel(x, y, qRgb(x * 40, y * 60, 0));
        // Little-endian TIFF: one directory of one entry, the Orientation tag.
        QByteArray exif = prefixed ? QByteArray("Exif\0\0", 6) : QByteArray();
        exif += QByteArray("II*\0\x08\0\0\0\x01\0\x12\x01", 12);
        exif += char(type);
        exif += QByteArray("\0\x01\0\0\0", 5);
        exif += char(orientation);
        exif += QByteArray(3, '\0') + QByteArray(4, '\0');
        QByteArray file;
        if (format == "png") {
            file = withChunksAfterHeader(encoded(picture, "png"), pngChunk("eXIf", exif));
        } else {
            // An extended WebP: VP8X with its EXIF flag, the picture's own chunk, then EXIF.
            const QByteArray simple = encoded(picture, "webp");
            QByteArray vp8x("VP8X\x0A\0\0\0\x08\0\0\0", 12);
            vp8x += QByteArray("\x05\0\0\x03\0\0", 6);  // canvas 6 x 4, less one
            QByteArray exifChunk("EXIF", 4);
            QByteArray length(4, 0);
            qToLittleEndian<quint32>(quint32(exif.size()), length.data());
            exifChunk += length + exif;
            if (exif.size() % 2) exifChunk += '\0';
            const QByteArray body = QByteArray("WEBP") + vp8x + simple.mid(12) + exifChunk;
            QByteArray riff(4, 0);
            qToLittleEndian<quint32>(quint32(body.size()), riff.data());
            file = QByteArray("RIFF") + riff + body;
        }
        const Result<QImage> loaded = loadBytes(file);
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        // Where each upright pixel comes from, as EXIF defines the orientations used here.
        const int w = picture.width(), h = picture.height();
        const bool quarter = orientation >= 5;
        QImage expected(quarter ? h : w, quarter ? w : h, QImage::Format_RGB32);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QPoint from = orientation == 2   ? QPoint(w - 1 - x, y)
                                    : orientation == 3 ? QPoint(w - 1 - x, h - 1 - y)
                                    : orientation == 6 ? QPoint(y, h - 1 - x)
                                                       : QPoint(w - 1 - y, x);  // 8
                expected.setPixel(x, y, picture.pixel(from));
            }
        if (format == "png") {
            QCOMPARE_PICTURES(loaded.value, expected);
        } else {  // lossy: the turn is told by the size and where the red grows
            QCOMPARE(loaded.value.size(), expected.size());
            QVERIFY(psnr(loaded.value, expected) > 25);
        }
    }

    // HEIF's nclx colour description, with no profile: Display P3 primaries with sRGB's curve
    // are converted; the plain sRGB description leaves the samples as they are.
    void heifNclxIsConverted() {
        TempFolder folder;
        const QImage original = photoLike(128, 96);
        QVERIFY(original.save(folder.path("src.png")));
        const QString p3 = displayP3Profile(folder);
        RUN(folder.root(), "convert", "src.png", "-profile", kSrgbProfile, "-profile", p3, "-strip",
            "p3samples.png");
        RUN(folder.root(), "avifenc", "-l", "--cicp", "12/13/0", "p3samples.png", "p3.avif");
        RUN(folder.root(), "avifenc", "-l", "--cicp", "1/13/0", "p3samples.png", "srgb.avif");
        const Result<QImage> asP3 = LoadPicture(folder.path("p3.avif"));
        const Result<QImage> asSrgb = LoadPicture(folder.path("srgb.avif"));
        QVERIFY2(asP3.ok() && asSrgb.ok(),
                 qPrintable(describe(asP3.error) + describe(asSrgb.error)));
        // Lossless: the sRGB-described file holds exactly the P3 samples.
        QCOMPARE_PICTURES(asSrgb.value, readPng(folder.path("p3samples.png")));
        QVERIFY2(psnr(asP3.value, original) > 45,
                 qPrintable(QString::number(psnr(asP3.value, original))));
        QVERIFY(psnr(asSrgb.value, original) < 40);
    }

    // PNG's gAMA and cHRM without iCCP, as browsers read them; an sRGB chunk, and a gamma of
    // 1/2.2 over sRGB's primaries, leave the samples alone.
    void pngGammaAndChromaticities_data() {
        QTest::addColumn<QByteArray>("chunks");
        QTest::addColumn<double>("decodingGamma");  // 0: the samples stay as they are
        QTest::newRow("gAMA 1.0 alone") << pngChunk("gAMA", be32Bytes(100000)) << 1.0;
        QTest::newRow("gAMA 1/1.8 with sRGB's cHRM")
            << pngChunk("gAMA", be32Bytes(55556)) +
                   pngChunk("cHRM", be32Bytes(31270) + be32Bytes(32900) + be32Bytes(64000) +
                                        be32Bytes(33000) + be32Bytes(30000) + be32Bytes(60000) +
                                        be32Bytes(15000) + be32Bytes(6000))
            << 1.8;
        QTest::newRow("gAMA 1/2.2 alone") << pngChunk("gAMA", be32Bytes(45455)) << 0.0;
        QTest::newRow("sRGB before gAMA 1.0")
            << pngChunk("sRGB", QByteArray(1, 0)) + pngChunk("gAMA", be32Bytes(100000)) << 0.0;
    }
    void pngGammaAndChromaticities() {
        QFETCH(QByteArray, chunks);
        QFETCH(double, decodingGamma);
        const QImage picture = photoLike(64, 48);
        const Result<QImage> loaded =
            loadBytes(withChunksAfterHeader(encoded(picture, "png"), chunks));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        if (decodingGamma == 0) {
            QCOMPARE_PICTURES(loaded.value, picture);
            return;
        }
        // Each sample is light raised to the gamma; the same light in sRGB's curve.
        QImage expected = picture;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                const auto channel = [&](int v) {
                    return int(std::lround(255 * linearToSrgb(std::pow(v / 255.0, decodingGamma))));
                };
                expected.setPixel(x, y,
                                  qRgb(channel(qRed(p)), channel(qGreen(p)), channel(qBlue(p))));
            }
        QVERIFY2(largestDifference(loaded.value, expected) <= 2,
                 qPrintable(QString::number(largestDifference(loaded.value, expected))));
    }

    // A damaged or unusable profile loads the picture as sRGB and warns; it never refuses.
    void unusableProfilesLoadAsSrgbWithAWarning_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("JPEG: ICC chunk 2 of 1") << "jpeg-bogus";
        QTest::newRow("JPEG: a profile of garbage") << "jpeg-garbage";
        QTest::newRow("JPEG: a CMYK profile over RGB") << "jpeg-mismatch";
        QTest::newRow("PNG: iCCP of garbage") << "png-garbage";
    }
    void unusableProfilesLoadAsSrgbWithAWarning() {
        QFETCH(QString, kind);
        const QImage picture = patternPicture(40, 30);
        QByteArray bytes;
        QImage plain;
        const auto app2 = [](quint8 sequence, quint8 count, const QByteArray& body) {
            const QByteArray payload =
                QByteArray("ICC_PROFILE", 12) + char(sequence) + char(count) + body;
            QByteArray segment("\xff\xe2", 2);
            segment += char((payload.size() + 2) >> 8);
            segment += char((payload.size() + 2) & 0xff);
            return segment + payload;
        };
        if (kind.startsWith("jpeg")) {
            const QByteArray jpeg = encoded(picture, "jpeg");
            plain = loadBytes(jpeg).value;
            QByteArray body =
                kind == "jpeg-mismatch" ? fileBytes(kPressProfile) : QByteArray(300, '\x5a');
            if (kind == "jpeg-mismatch") body = body.left(60000);  // one segment's worth
            const QByteArray segment = kind == "jpeg-bogus" ? app2(2, 1, body) : app2(1, 1, body);
            bytes = jpeg.left(2) + segment + jpeg.mid(2);
            if (kind == "jpeg-mismatch") {
                // The whole profile, in as many chunks as it takes.
                const QByteArray profile = fileBytes(kPressProfile);
                const int count = int((profile.size() + 59999) / 60000);
                QByteArray segments;
                for (int i = 0; i < count; ++i)
                    segments += app2(quint8(i + 1), quint8(count), profile.mid(i * 60000, 60000));
                bytes = jpeg.left(2) + segments + jpeg.mid(2);
            }
        } else {
            const QByteArray png = encoded(picture, "png");
            plain = picture;
            bytes = withChunksAfterHeader(
                png, pngChunk("iCCP", QByteArray("x\0\0", 3) + QByteArray(50, '\x11')));
        }
        int warnings = 0;
        PictureLoadOptions options;
        options.warn = [&](PictureWarning w) {
            QCOMPARE(w, PictureWarning::ColourProfileIgnored);
            ++warnings;
        };
        const Result<QImage> loaded = decodePicture(bytes, options);
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(warnings, 1);
        QCOMPARE_PICTURES(loaded.value, plain);
    }

    // The command line says so, and still writes the wallpaper.
    void commandLineWarnsOfAnIgnoredProfile() {
        TempFolder folder;
        const QByteArray png = encoded(patternPicture(20, 10), "png");
        writeBytes(folder.path("bad.png"),
                   withChunksAfterHeader(
                       png, pngChunk("iCCP", QByteArray("x\0\0", 3) + QByteArray(50, '\x11'))));
        QProcess cli;
        // The channels are kept apart so that the warning is looked for on standard error and
        // can't be found in the normal output.
        cli.setProcessChannelMode(QProcess::SeparateChannels);
        cli.start(QStringLiteral(ORDELUX_CLI),
                  {folder.path("bad.png"), "--size", "20x10", "-o", folder.path("out.png")});
        QVERIFY(cli.waitForFinished(60000));
        // An ignored profile is no failure: a script that checks the exit code must see success.
        // The next line looks for words of the message, so rewording the warning means changing
        // this test too.
        QCOMPARE(cli.exitCode(), 0);
        QVERIFY(QString::fromUtf8(cli.readAllStandardError()).contains("colour profile"));
        QVERIFY(QFile::exists(folder.path("out.png")));
    }

    // The conversion over row bands gives the same pixels on one thread as on many, through
    // a transform made once and then taken from the cache.
    void bandsAndCacheGiveTheSamePixels() {
        TempFolder folder;
        const QByteArray profile = fileBytes(kProPhotoProfile);
        // A height of 257 does not divide by seven (7 × 36 leaves 5), so the rows can't be split
        // into seven equal bands.
        const QImage source = photoLike(300, 257);
        ColourDescription colour;
        colour.icc = profile;
        QImage results[3];
        const int threads[3] = {1, 7, 7};
        // The thread count is a setting that outlives this test, so it is noted here and put back
        // after the loop.
        const int before = bandThreads();
        for (int i = 0; i < 3; ++i) {
            setBandThreads(threads[i]);
            // A deep copy, because the conversion runs in place: the pixels read and the picture
            // written are the same buffer. The source stays untouched for the next round and for
            // the last check.
            results[i] = source.copy();
            QCOMPARE(convertToSrgb(
                         {results[i].constBits(), results[i].bytesPerLine(), SampleLayout::Rgb32},
                         colour, results[i]),
                     ColourVerdict::Converted);
        }
        setBandThreads(before);
        QCOMPARE_PICTURES(results[1], results[0]);
        QCOMPARE_PICTURES(results[2], results[0]);
        // Without this, three copies left unconverted would pass as equal too.
        QVERIFY(largestDifference(results[0], source) > 20);
    }

    // CMYK without a usable profile is turned into RGB by its inks alone.
    void cmykWithoutProfileByItsInks() {
        // Four bytes a dot, with 0 for no ink and 255 for full. The row is 8 bytes long, which is
        // the stride passed below.
        const uchar cmyk[8] = {0, 255, 255, 0, 64, 0, 0, 128};  // red; a half-black cyan
        QImage out(2, 1, QImage::Format_RGB32);
        // With no profile given there is nothing to ignore, so the verdict is Srgb. The RGB
        // profile further down can't describe four inks and gives Ignored, with the same colours.
        QCOMPARE(convertToSrgb({cmyk, 8, SampleLayout::Cmyk8}, {}, out), ColourVerdict::Srgb);
        QCOMPARE(QColor(out.pixel(0, 0)), QColor(255, 0, 0));
        // Each channel is what its ink leaves times what black leaves, over 255. Cyan 64 leaves
        // 191 and black 128 leaves 127, so red is 191 × 127 / 255 = 95; green and blue have no ink
        // of their own and stay at 127.
        QCOMPARE(QColor(out.pixel(1, 0)), QColor(191 * 127 / 255, 127, 127));
        ColourDescription rgbProfile;
        rgbProfile.icc = fileBytes(kAdobeProfile);
        QCOMPARE(convertToSrgb({cmyk, 8, SampleLayout::Cmyk8}, rgbProfile, out),
                 ColourVerdict::Ignored);
        QCOMPARE(QColor(out.pixel(0, 0)), QColor(255, 0, 0));
    }

    // A 12-bit JPEG is not damaged: it is refused as a precision libjpeg here does not read.
    void twelveBitJpegIsRefusedForItsPrecision() {
        const auto segment = [](int marker, const QByteArray& body) {
            QByteArray s("\xFF", 1);
            s += char(marker), s += char((body.size() + 2) >> 8), s += char(body.size() + 2);
            return s + body;
        };
        QByteArray quant(1, '\x10');
        for (int i = 0; i < 64; ++i) quant += QByteArray("\x00\x01", 2);
        const QByteArray table = QByteArray(1, '\0') + QByteArray("\x00\x01", 2) +
                                 QByteArray(14, '\0') + QByteArray(1, '\0');
        QByteArray jpeg("\xFF\xD8", 2);
        jpeg += segment(0xDB, quant);
        jpeg += segment(0xC1, QByteArray("\x0C\x00\x08\x00\x08\x01\x01\x11\x00", 9));
        jpeg += segment(0xC4, table) + segment(0xC4, '\x10' + table.mid(1));
        jpeg += segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
        jpeg += QByteArray(16, '\0') + QByteArray("\xFF\xD9", 2);
        TempFolder folder;
        writeBytes(folder.path("deep.jpg"), jpeg);
        const Result<QImage> loaded = LoadPicture(folder.path("deep.jpg"));
        QVERIFY(!loaded.ok());
        QVERIFY(loaded.error.is(LoadError::JpegPrecision));
        QCOMPARE(loaded.error.count, qint64(12));
        // The command line's words, in English and in Japanese.
        for (const auto& [language, words] :
             {std::pair{"C.UTF-8", QStringLiteral("12-bit JPEG is not supported")},
              std::pair{"ja_JP.UTF-8", QStringLiteral("12 ビットの JPEG には対応していません。")}}) {
            QProcess cli;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("LC_ALL", language);
            environment.insert("LANG", language);
            environment.insert("LANGUAGE", "");
            cli.setProcessEnvironment(environment);
            cli.start(QStringLiteral(ORDELUX_CLI), {folder.path("deep.jpg"), "--size", "20x10",
                                                    "-o", folder.path("out.png")});
            QVERIFY(cli.waitForFinished(60000));
            QVERIFY(cli.exitCode() != 0);
            const QString said = QString::fromUtf8(cli.readAllStandardError());
            QVERIFY2(said.contains(words), qPrintable(said));
        }
    }

    // CIELab TIFF (a and b signed, no white named: D50) converted through lcms2: neutral greys
    // stay neutral (libtiff's own conversion casts them yellow), colours as lcms2 has them.
    void cielabTiffIsConverted() {
        TempFolder folder;
        const int width = 32, height = 3;
        QByteArray pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Row 0 grey from black to white; rows 1 and 2 colours well inside sRGB's gamut,
                // where no two ways of clipping can differ.
                const int l = y == 0 ? x * 255 / (width - 1) : 100 + x * 4;
                const int a = y == 0 ? 0 : y == 1 ? 20 - x * 40 / (width - 1) : -15;
                const int b = y == 0 ? 0 : y == 1 ? 15 : x * 40 / (width - 1) - 20;
                pixels += char(l), pixels += char(qint8(a)), pixels += char(qint8(b));
            }
        writeBytes(folder.path("lab.tif"), tiffOf(width, height, 3, 8, pixels));
        const Result<QImage> loaded = LoadPicture(folder.path("lab.tif"));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        for (int x = 0; x < width; ++x) {
            const QRgb p = loaded.value.pixel(x, 0);
            QVERIFY2(std::abs(qRed(p) - qBlue(p)) <= 1 && std::abs(qGreen(p) - qBlue(p)) <= 1,
                     qPrintable(QStringLiteral("grey %1: %2 %3 %4")
                                    .arg(x).arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p))));
        }
        QVERIFY(qBlue(loaded.value.pixel(width - 1, 0)) >= 254);
        QVERIFY(qRed(loaded.value.pixel(0, 0)) <= 1);
        // Each colour as lcms2 takes that Lab value (D50, a TIFF's white when none is named)
        // to sRGB, one pixel at a time in double precision.
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM exact = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_8,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        const auto closeAll = qScopeGuard([&] {
            cmsDeleteTransform(exact);
            cmsCloseProfile(lab);
            cmsCloseProfile(srgb);
        });
        for (int y = 1; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto* p = reinterpret_cast<const std::uint8_t*>(pixels.constData()) +
                                3 * (y * width + x);
                const double value[3] = {p[0] * 100.0 / 255, double(std::int8_t(p[1])),
                                         double(std::int8_t(p[2]))};
                std::uint8_t rgb[3];
                cmsDoTransform(exact, value, rgb, 1);
                const QRgb got = loaded.value.pixel(x, y);
                QVERIFY2(std::abs(qRed(got) - rgb[0]) <= 1 && std::abs(qGreen(got) - rgb[1]) <= 1 &&
                             std::abs(qBlue(got) - rgb[2]) <= 1,
                         qPrintable(QStringLiteral("(%1, %2): %3 %4 %5, not %6 %7 %8")
                                        .arg(x).arg(y).arg(qRed(got)).arg(qGreen(got))
                                        .arg(qBlue(got)).arg(rgb[0]).arg(rgb[1]).arg(rgb[2])));
            }
    }

    // ImageMagick's 16-bit CIELab TIFFs, relative to the D65 white it names in the WhitePoint
    // tag: back to the picture that went in, within two levels. (Its 8-bit ones do not come back
    // even in ImageMagick itself; the 8-bit reading is checked above.)
    void labTiffOfImageMagick_data() {
        QTest::addColumn<QStringList>("make");
        QTest::newRow("16-bit") << QStringList{"convert", "src.png", "-colorspace", "Lab",
                                               "-depth", "16", "lab.tif"};
        QTest::newRow("16-bit with alpha")
            << QStringList{"convert", "src.png", "-alpha", "on", "-channel", "A", "-evaluate",
                           "set", "50%", "+channel", "-colorspace", "Lab", "-depth", "16", "lab.tif"};
    }
    void labTiffOfImageMagick() {
        QFETCH(QStringList, make);
        TempFolder folder;
        const QImage original = photoLike(96, 64);
        QVERIFY(original.save(folder.path("src.png")));
        RUN(folder.root(), make);
        const Result<QImage> loaded = LoadPicture(folder.path("lab.tif"));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        // A half alpha comes as the picture over black at half its strength.
        QImage expected = original;
        if (QTest::currentDataTag() == QByteArray("16-bit with alpha"))
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x) {
                    const QRgb p = original.pixel(x, y);
                    expected.setPixel(x, y, qRgb(qRed(p) / 2, qGreen(p) / 2, qBlue(p) / 2));
                }
        const int difference = largestDifference(loaded.value, expected);
        QVERIFY2(difference <= 2, qPrintable(QString::number(difference)));
    }

    // The new formats, lossless where the format allows, against the picture that went in or
    // the format's own decoder: every kind of sample the decoders take.
    void newFormatsLoad_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("make");
        QTest::addColumn<QString>("expected");  // src: exactly the source; else a reference PNG
        QTest::addColumn<int>("tolerance");
        QTest::newRow("TIFF RGB strips")
            << "a.tif" << QStringList{"convert", "src.png", "-compress", "none", "a.tif"} << "src"
            << 0;
        QTest::newRow("TIFF RGB tiles, LZW")
            << "a.tif" << QStringList{"convert", "src.png", "-compress",
                                      "lzw",     "-define", "tiff:tile-geometry=16x16",
                                      "a.tif"}
            << "src" << 0;
        QTest::newRow("TIFF big-endian, deflate")
            << "a.tif"
            << QStringList{"convert", "src.png", "-endian", "MSB", "-compress", "zip", "a.tif"}
            << "src" << 0;
        QTest::newRow("TIFF RGBA") << "a.tif" << QStringList{"convert", "alpha.png", "a.tif"}
                                   << "alpha-over-black.png" << 1;
        QTest::newRow("TIFF 16-bit RGB")
            << "a.tif" << QStringList{"convert", "src.png", "-depth", "16", "a.tif"} << "src" << 0;
        QTest::newRow("TIFF grey")
            << "a.tif" << QStringList{"convert", "grey.png", "a.tif"} << "grey.png" << 0;
        QTest::newRow("TIFF palette")
            << "a.tif"
            << QStringList{"convert", "src.png", "-colors", "16", "-type", "Palette", "a.tif"}
            << "palette.png" << 1;
        QTest::newRow("TIFF 1-bit, fax")
            << "a.tif"
            << QStringList{"convert", "src.png", "-monochrome", "-compress", "Group4", "a.tif"}
            << "mono.png" << 0;
        QTest::newRow("TIFF JPEG in YCbCr")
            << "a.tif"
            << QStringList{"convert", "src.png", "-compress", "jpeg", "-quality", "95", "a.tif"}
            << "magick.png" << 10;
        // Strips of subsampled YCbCr larger than a first look at the data reads.
        QTest::newRow("TIFF JPEG in YCbCr by tiffcp, 256 rows a strip")
            << "a.tif"
            << QStringList{"sh", "-c",
                           "convert src.png -resize 640x480! -type TrueColor -compress none "
                           "plain.tif && tiffcp -r 256 -c jpeg:90 plain.tif a.tif"}
            << "magick.png" << 10;
        QTest::newRow("TIFF 32-bit floating point")
            << "a.tif"
            << QStringList{"convert", "src.png", "-type", "TrueColor", "-define",
                           "quantum:format=floating-point", "-depth", "32", "a.tif"}
            << "src" << 0;
        QTest::newRow("TIFF 16-bit floating point")
            << "a.tif"
            << QStringList{"convert", "src.png", "-type", "TrueColor", "-define",
                           "quantum:format=floating-point", "-depth", "16", "a.tif"}
            << "src" << 0;
        QTest::newRow("TIFF 32-bit floating-point grey")
            << "a.tif"
            << QStringList{"convert", "grey.png", "-define", "quantum:format=floating-point",
                           "-depth", "32", "a.tif"}
            << "grey.png" << 0;
        QTest::newRow("TIFF CMYK without profile")
            << "a.tif" << QStringList{"convert", "src.png", "-colorspace", "CMYK", "a.tif"}
            << "magick.png" << 2;
        QTest::newRow("TIFF rotated by its tag")
            << "a.tif" << QStringList{"convert", "src.png", "-orient", "RightTop", "a.tif"}
            << "magick-oriented.png" << 0;
        QTest::newRow("JPEG XL lossless")
            << "a.jxl" << QStringList{"cjxl", "src.png", "a.jxl", "-d", "0"} << "src" << 0;
        QTest::newRow("JPEG XL lossless 16-bit")
            << "a.jxl" << QStringList{"cjxl", "src16.png", "a.jxl", "-d", "0"} << "src" << 0;
        QTest::newRow("JPEG XL with alpha")
            << "a.jxl" << QStringList{"cjxl", "alpha.png", "a.jxl", "-d", "0"}
            << "alpha-over-black.png" << 1;
        QTest::newRow("JPEG XL grey")
            << "a.jxl" << QStringList{"cjxl", "grey.png", "a.jxl", "-d", "0"} << "grey.png" << 0;
        QTest::newRow("JPEG XL lossy")
            << "a.jxl" << QStringList{"cjxl", "src.png", "a.jxl", "-d", "1"} << "djxl.png" << 3;
        QTest::newRow("JPEG XL animation: first frame")
            << "a.jxl" << QStringList{"cjxl", "anim.gif", "a.jxl", "-d", "0"} << "first-frame.png"
            << 0;
        QTest::newRow("AVIF lossless")
            << "a.avif" << QStringList{"avifenc", "-l", "src.png", "a.avif"} << "src" << 0;
        QTest::newRow("AVIF 10-bit")
            << "a.avif" << QStringList{"avifenc", "-d", "10", "-l", "src.png", "a.avif"} << "src"
            << 1;
        QTest::newRow("AVIF with alpha")
            << "a.avif" << QStringList{"avifenc", "-l", "alpha.png", "a.avif"}
            << "alpha-over-black.png" << 1;
        QTest::newRow("AVIF turned a quarter")
            << "a.avif" << QStringList{"avifenc", "-l", "--irot", "1", "src.png", "a.avif"}
            << "heif-convert.png" << 0;
        QTest::newRow("AVIF mirrored")
            << "a.avif" << QStringList{"avifenc", "-l", "--imir", "1", "src.png", "a.avif"}
            << "heif-convert.png" << 0;
        QTest::newRow("AVIF cropped")
            << "a.avif" << QStringList{"avifenc", "-l", "--crop", "8,4,48,40", "src.png", "a.avif"}
            << "heif-convert.png" << 0;
        QTest::newRow("AVIF grid of 2x2")
            << "a.avif" << QStringList{"avifenc", "-l", "--grid", "2x2", "big.png", "a.avif"}
            << "heif-convert.png" << 0;
        QTest::newRow("HEIC") << "a.heic"
                              << QStringList{"heif-enc", "-q", "90", "src.png", "-o", "a.heic"}
                              << "heif-convert.png" << 2;
        QTest::newRow("HEIC 10-bit")
            << "a.heic" << QStringList{"heif-enc", "-q", "90", "src16.png", "-o", "a.heic"}
            << "heif-convert.png" << 2;
        QTest::newRow("HEIC with alpha")
            << "a.heic" << QStringList{"heif-enc", "-q", "90", "alpha.png", "-o", "a.heic"}
            << "heif-convert-over-black.png" << 2;
        QTest::newRow("HEIC named .jpg: content decides")
            << "a.jpg" << QStringList{"heif-enc", "-q", "90", "src.png", "-o", "a.jpg"}
            << "heif-convert.png" << 2;
    }
    void newFormatsLoad() {
        QFETCH(QString, file);
        QFETCH(QStringList, make);
        QFETCH(QString, expected);
        QFETCH(int, tolerance);
        TempFolder folder;
        const QString at = folder.root();
        const QImage source = photoLike(64, 48);
        QVERIFY(source.save(folder.path("src.png")));
        QImage alpha = source.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < alpha.height(); ++y)
            for (int x = 0; x < alpha.width(); ++x) {
                const QRgb p = alpha.pixel(x, y);
                alpha.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), x * 255 / 63));
            }
        QVERIFY(alpha.save(folder.path("alpha.png")));
        // Made by Qt, which writes no gAMA chunk (ImageMagick's 1/2.2 would be honoured).
        QVERIFY(source.convertToFormat(QImage::Format_RGBX64).save(folder.path("src16.png")));
        const QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(grey.save(folder.path("grey.png")));
        QVERIFY(photoLike(128, 128).save(folder.path("big.png")));
        RUN(at, "convert", "-delay", "10", "src.png", "(", "src.png", "-negate", ")", "anim.gif");
        {
            const QString failed = runTool(make, at);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }

        QImage reference;
        if (expected == "src") {
            reference = source;
        } else if (expected == "alpha-over-black.png") {
            reference = alpha.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < reference.height(); ++y)
                for (int x = 0; x < reference.width(); ++x)
                    reference.setPixel(x, y, reference.pixel(x, y) | 0xFF000000u);
            reference = reference.convertToFormat(QImage::Format_RGB32);
        } else if (expected == "grey.png") {
            reference = readPng(folder.path("grey.png"));
        } else if (expected == "first-frame.png") {
            RUN(at, "convert", "anim.gif[0]", "first-frame.png");
            reference = readPng(folder.path("first-frame.png"));
        } else if (expected == "djxl.png") {
            RUN(at, "djxl", file, "djxl.png");
            reference = readPng(folder.path("djxl.png"));
        } else if (expected.startsWith("heif-convert")) {
            RUN(at, "heif-convert", file, "heif-convert.png");
            if (expected == "heif-convert-over-black.png")
                RUN(at, "convert", "heif-convert.png", "-background", "black", "-flatten",
                    "heif-convert.png");
            reference = readPng(folder.path("heif-convert.png"));
        } else if (expected == "magick-oriented.png") {
            RUN(at, "convert", file, "-auto-orient", "magick.png");
            reference = readPng(folder.path("magick.png"));
        } else {
            RUN(at, "convert", file, "-flatten", expected);
            reference = readPng(folder.path(expected));
        }
        if (expected == "palette.png" || expected == "mono.png") {
            RUN(at, "convert", file, "ref.png");
            reference = readPng(folder.path("ref.png"));
        }
        const Result<QImage> loaded = LoadPicture(folder.path(file));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.format(), QImage::Format_RGB32);
        QCOMPARE(loaded.value.size(), reference.size());
        const int difference = largestDifference(loaded.value, reference);
        QVERIFY2(difference <= tolerance,
                 qPrintable(QStringLiteral("differs by %1").arg(difference)));
    }

    // Cut short, damaged, empty: refused with the loader's reasons.
    void brokenNewFormatsAreRefused_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("make");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<Failure>("reason");
        const QStringList tiff{"convert", "src.png", "-compress", "lzw", "a.tif"};
        const QStringList jxl{"cjxl", "src.png", "a.jxl", "-d", "1"};
        const QStringList avif{"avifenc", "src.png", "a.avif"};
        const QStringList heic{"heif-enc", "src.png", "-o", "a.heic"};
        for (const auto& [name, file, make] :
             {std::tuple{"TIFF", "a.tif", tiff}, std::tuple{"JPEG XL", "a.jxl", jxl},
              std::tuple{"AVIF", "a.avif", avif}, std::tuple{"HEIC", "a.heic", heic}}) {
            QTest::newRow(qPrintable(QString(name) + ", cut short"))
                << file << make << "cut" << reason::kIncomplete;
            QTest::newRow(qPrintable(QString(name) + ", only its signature"))
                << file << make << "signature" << reason::kIncomplete;
        }
        QTest::newRow("TIFF, strip data overwritten")
            << "a.tif" << tiff << "strip" << reason::kCorrupt;
        QTest::newRow("JPEG XL, codestream overwritten")
            << "a.jxl" << jxl << "middle" << reason::kCorrupt;
        QTest::newRow("HEIC, item locations overwritten")
            << "a.heic" << heic << "iloc" << reason::kCorrupt;
        QTest::newRow("TIFF, a page of 70000 dots across")
            << "a.tif" << tiff << "wide" << Failure();
    }
    void brokenNewFormatsAreRefused() {
        QFETCH(QString, file);
        QFETCH(QStringList, make);
        QFETCH(QString, damage);
        QFETCH(Failure, reason);
        TempFolder folder;
        QVERIFY(photoLike(64, 48).save(folder.path("src.png")));
        QVERIFY2(runTool(make, folder.root()).isEmpty(), "tool failed");
        QByteArray bytes = fileBytes(folder.path(file));
        if (damage == "cut") {
            bytes.chop(bytes.size() / 3);
        } else if (damage == "signature") {
            bytes = bytes.left(file.endsWith("jxl") ? 2 : file.endsWith("tif") ? 8 : 24);
        } else if (damage == "strip") {
            for (qsizetype i = 8; i < 8 + 600 && i < bytes.size(); ++i) bytes[i] = char(0xFF);
        } else if (damage == "middle") {
            for (qsizetype i = bytes.size() / 4; i < bytes.size() * 3 / 4; ++i)
                bytes[i] = char(i * 37);
        } else if (damage == "iloc") {
            const qsizetype at = bytes.indexOf("iloc");
            QVERIFY(at > 0);
            for (qsizetype i = at + 4; i < at + 40; ++i) bytes[i] = char(0xEE);
        } else if (damage == "wide") {
            // ImageMagick writes a little-endian TIFF; the width is the first tag's value.
            const qsizetype ifd = qFromLittleEndian<quint32>(bytes.constData() + 4);
            const int tags = qFromLittleEndian<quint16>(bytes.constData() + ifd);
            for (int t = 0; t < tags; ++t) {
                char* entry = bytes.data() + ifd + 2 + 12 * t;
                if (qFromLittleEndian<quint16>(entry) == 256) {
                    qToLittleEndian<quint16>(4, entry + 2);  // LONG
                    qToLittleEndian<quint32>(70000, entry + 8);
                }
            }
        }
        const Result<QImage> loaded = loadBytes(bytes);
        QVERIFY(!loaded.ok());
        if (damage == "wide")
            QVERIFY2(loaded.error.is(LoadError::TooLargePicture) && loaded.error.width == 70000,
                     qPrintable(describe(loaded.error)));
        else
            QCOMPARE(loaded.error, reason);
    }

    // The header reader: format and size without decoding, for the batch's estimate.
    void headersOfTheNewFormats_data() {
        QTest::addColumn<QStringList>("make");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::newRow("HEIC") << QStringList{"heif-enc", "src.png", "-o", "a.heic"} << "a.heic"
                              << int(PictureFormat::Heif) << QSize(64, 48);
        // AVIF shares the Heif format value with HEIC. The quarter turn swaps the sides, so 64×48
        // must be reported as 48×64 although no picture is decoded.
        QTest::newRow("AVIF, turned") << QStringList{"avifenc", "--irot", "1", "src.png", "a.avif"}
                                      << "a.avif" << int(PictureFormat::Heif) << QSize(48, 64);
        QTest::newRow("JPEG XL") << QStringList{"cjxl", "src.png", "a.jxl"} << "a.jxl"
                                 << int(PictureFormat::Jxl) << QSize(64, 48);
        QTest::newRow("TIFF") << QStringList{"convert", "src.png", "a.tif"} << "a.tif"
                              << int(PictureFormat::Tiff) << QSize(64, 48);
    }
    void headersOfTheNewFormats() {
        QFETCH(QStringList, make);
        QFETCH(QString, file);
        QFETCH(int, format);
        QFETCH(QSize, size);
        TempFolder folder;
        QVERIFY(photoLike(64, 48).save(folder.path("src.png")));
        QVERIFY2(runTool(make, folder.root()).isEmpty(), "tool failed");
        const PictureHeader header = readPictureHeader(folder.path(file));
        QCOMPARE(int(header.format), format);
        // The upright size is compared, the one after any turn the file asks for, so that the
        // estimate matches the picture as it will be loaded.
        QCOMPARE(header.uprightSize(), size);
    }
};

namespace ordelux::test {
// The caller gets sole ownership of the test object. The class is known in this source file alone,
// so this function is how a test runner elsewhere obtains one.
std::unique_ptr<QObject> makeTestColourFormats() { return std::make_unique<TestColourFormats>(); }
}  // namespace ordelux::test

#include "tst_colour_formats.moc"
