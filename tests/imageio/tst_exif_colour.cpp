// EXIF's mark of Adobe RGB (ColorSpace "uncalibrated" with the interoperability index "R03"), as
// cameras write it instead of a profile: read from the EXIF block, honoured by JPEG, PNG and
// WebP unless a profile or a colour chunk says otherwise. Files made in code.
#include <lcms2.h>

#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "crafted_pictures.h"
#include "imageio/picture_loader.h"
#include "imageio/picture_orientation.h"
#include "imageio_fixtures.h"
#include "test_support.h"

using namespace ordelux;

namespace {

// How an EXIF block of the tests is laid out: a first directory (with the orientation), the
// Exif directory (ColorSpace and the pointer to the interoperability directory), then the
// interoperability directory (its index), in that order.
enum class ExifDamage {
    None,
    InteropCutShort,      // the block ends in the middle of the index's entry
    InteropPastTheEnd,    // the pointer names an offset beyond the block
    ExifPointsAtFirst,    // the Exif pointer names the first directory again
    InteropPointsAtExif,  // the interoperability pointer names the Exif directory
    ExifCountsTooMany,    // the Exif directory claims 65,535 entries, more than the block holds
};
struct ExifRecipe {
    bool bigEndian = false;
    bool prefixed = false;  // "Exif\0\0" before the TIFF structure
    int orientation = 0;    // 0: no Orientation tag
    int colourSpace = 0xFFFF;
    int colourSpaceType = 3;   // SHORT; 4 for LONG
    QByteArray index = "R03";  // empty: no interoperability directory
    int indexCount = 4;        // with its NUL
    ExifDamage damage = ExifDamage::None;
};

class TiffBytes {
  public:
    explicit TiffBytes(bool big) : big_(big) {}
    void u16(quint32 v) {
        char b[2];
        big_ ? qToBigEndian<quint16>(quint16(v), b) : qToLittleEndian<quint16>(quint16(v), b);
        bytes.append(b, 2);
    }
    void u32(quint32 v) {
        char b[4];
        big_ ? qToBigEndian<quint32>(v, b) : qToLittleEndian<quint32>(v, b);
        bytes.append(b, 4);
    }
    // An entry of one SHORT or LONG value, left-justified in its four bytes as TIFF has it.
    void number(quint32 tag, quint32 type, quint32 value) {
        u16(tag);
        u16(type);
        u32(1);
        if (type == 3) {
            u16(value);
            u16(0);
        } else {
            u32(value);
        }
    }
    QByteArray bytes;

  private:
    bool big_;
};

QByteArray exifOf(const ExifRecipe& r) {
    TiffBytes t(r.bigEndian);
    t.bytes = r.bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    t.u32(8);
    const quint32 firstEntries = (r.orientation ? 1 : 0) + 1;
    const quint32 exifAt = 8 + 2 + 12 * firstEntries + 4;
    const bool interop = !r.index.isEmpty();
    const quint32 exifEntries = 1 + (interop ? 1 : 0);
    const quint32 interopAt = exifAt + 2 + 12 * exifEntries + 4;
    const quint32 end = interopAt + (interop ? 2 + 12 + 4 : 0);

    t.u16(firstEntries);
    if (r.orientation) t.number(0x0112, 3, quint32(r.orientation));
    t.number(0x8769, 4, r.damage == ExifDamage::ExifPointsAtFirst ? 8 : exifAt);
    t.u32(0);

    t.u16(r.damage == ExifDamage::ExifCountsTooMany ? 0xFFFF : exifEntries);
    t.number(0xA001, quint32(r.colourSpaceType), quint32(r.colourSpace));
    if (interop) {
        const quint32 pointer = r.damage == ExifDamage::InteropPastTheEnd     ? end + 64
                                : r.damage == ExifDamage::InteropPointsAtExif ? exifAt
                                                                              : interopAt;
        t.number(0xA005, 4, pointer);
    }
    t.u32(0);

    if (interop) {
        t.u16(1);
        t.u16(0x0001);
        t.u16(2);  // ASCII
        t.u32(quint32(r.indexCount));
        t.bytes += r.index.leftJustified(4, '\0', true);
        t.u32(0);
    }
    if (r.damage == ExifDamage::InteropCutShort) t.bytes.truncate(qsizetype(interopAt) + 2 + 6);
    return (r.prefixed ? QByteArray("Exif\0\0", 6) : QByteArray()) + t.bytes;
}

ExifFacts factsOf(const QByteArray& block) {
    // Held in memory of exactly its size, so that a read past the end is an error under ASan.
    std::vector<unsigned char> exact(block.begin(), block.end());
    return readExif(exact.data(), exact.size());
}

// A profile made by lcms2 and saved as an ICC profile's bytes.
QByteArray srgbIcc() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray icc(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, icc.data(), &size);
    cmsCloseProfile(profile);
    return icc;
}

// Patches of colours inside and outside sRGB's gamut when read as Adobe RGB: a mid grey,
// Adobe's pure green, skin, sky, foliage, brick, white and black.
const QRgb kPatches[8] = {qRgb(128, 128, 128), qRgb(0, 255, 0),    qRgb(230, 200, 180),
                          qRgb(60, 120, 200),  qRgb(100, 180, 90), qRgb(200, 100, 50),
                          qRgb(255, 255, 255), qRgb(0, 0, 0)};
constexpr int kPatchSide = 16;  // two JPEG blocks of 4:4:4, so each patch decodes flat
QImage patches() {
    QImage picture(4 * kPatchSide, 2 * kPatchSide, QImage::Format_RGB32);
    for (int i = 0; i < 8; ++i)
        for (int y = 0; y < kPatchSide; ++y)
            for (int x = 0; x < kPatchSide; ++x)
                picture.setPixel((i % 4) * kPatchSide + x, (i / 4) * kPatchSide + y, kPatches[i]);
    return picture;
}

// Adobe RGB samples (0 to 1) to 8-bit sRGB by the published figures, not through lcms2: Adobe
// RGB (1998)'s curve (563/256) and its RGB-to-XYZ matrix, then IEC 61966-2-1's XYZ-to-sRGB
// matrix and curve. Both are over D65; out-of-gamut colours clip.
QRgb adobeToSrgb(double r, double g, double b) {
    const double gamma = 563.0 / 256.0;
    const double lr = std::pow(r, gamma), lg = std::pow(g, gamma), lb = std::pow(b, gamma);
    const double X = 0.57667 * lr + 0.18556 * lg + 0.18823 * lb;
    const double Y = 0.29734 * lr + 0.62736 * lg + 0.07529 * lb;
    const double Z = 0.02703 * lr + 0.07069 * lg + 0.99134 * lb;
    const double linear[3] = {3.2406 * X - 1.5372 * Y - 0.4986 * Z,
                              -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
                              0.0557 * X - 0.2040 * Y + 1.0570 * Z};
    int out[3];
    for (int c = 0; c < 3; ++c) {
        const double v = std::clamp(linear[c], 0.0, 1.0);
        const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        out[c] = int(std::lround(255 * e));
    }
    return qRgb(out[0], out[1], out[2]);
}

// Files of one picture with an EXIF block and a profile, each optional.
QByteArray jpegWith(const QImage& picture, const QByteArray& exif, const QByteArray& icc) {
    JpegRecipe recipe;
    recipe.lumaAcross = recipe.lumaDown = 1;
    const QByteArray plain = jpegOf(picture, recipe);
    const auto segment = [](char code, const QByteArray& body) {
        QByteArray s("\xFF");
        s += code;
        s += char((body.size() + 2) >> 8);
        s += char((body.size() + 2) & 0xFF);
        return s + body;
    };
    QByteArray inserted;
    if (!exif.isEmpty())
        inserted +=
            segment('\xE1', exif.startsWith("Exif") ? exif : QByteArray("Exif\0\0", 6) + exif);
    if (!icc.isEmpty()) inserted += segment('\xE2', QByteArray("ICC_PROFILE\0\x01\x01", 14) + icc);
    return plain.left(2) + inserted + plain.mid(2);
}

QByteArray pngWith(const QImage& picture, const QByteArray& exif, const QByteArray& icc,
                   const QByteArray& moreChunks = {}, bool exifAfterPixels = false) {
    QByteArray png = encoded(picture, "png");
    QByteArray chunks = moreChunks;
    if (!icc.isEmpty()) chunks += pngChunk("iCCP", QByteArray("ICC\0\0", 5) + zlibOf(icc));
    if (!exif.isEmpty() && !exifAfterPixels) chunks += pngChunk("eXIf", exif);
    png.insert(8 + 25, chunks);
    if (!exif.isEmpty() && exifAfterPixels) png.insert(png.size() - 12, pngChunk("eXIf", exif));
    return png;
}

QByteArray riffChunk(const char* type, const QByteArray& body) {
    QByteArray length(4, 0);
    qToLittleEndian<quint32>(quint32(body.size()), length.data());
    return QByteArray(type, 4) + length + body + (body.size() % 2 ? QByteArray(1, '\0') : "");
}

// An extended WebP: VP8X with its flags, ICCP before the picture's own chunk, EXIF after it.
QByteArray webpWith(const QImage& picture, const QByteArray& exif, const QByteArray& icc) {
    const QByteArray simple = losslessWebP(picture);
    QByteArray vp8x(10, '\0');
    vp8x[0] = char((icc.isEmpty() ? 0 : 0x20) | (exif.isEmpty() ? 0 : 0x08));
    const int w = picture.width() - 1, h = picture.height() - 1;
    vp8x[4] = char(w & 0xFF), vp8x[5] = char(w >> 8), vp8x[6] = char(w >> 16);
    vp8x[7] = char(h & 0xFF), vp8x[8] = char(h >> 8), vp8x[9] = char(h >> 16);
    QByteArray body = QByteArray("WEBP") + riffChunk("VP8X", vp8x);
    if (!icc.isEmpty()) body += riffChunk("ICCP", icc);
    body += simple.mid(12);
    if (!exif.isEmpty()) body += riffChunk("EXIF", exif);
    QByteArray riff(4, 0);
    qToLittleEndian<quint32>(quint32(body.size()), riff.data());
    return QByteArray("RIFF") + riff + body;
}

class RowsCounted : public PictureRowSink {
  public:
    bool begin(QSize, int) override { return true; }
    void rows(int, const QRgb* const*, int count) override { given += count; }
    std::atomic<int> given{0};
};

}  // namespace

namespace ordelux::test {

class TestExifColour : public QObject {
    Q_OBJECT
  private slots:
    // The block's facts as a reader of EXIF takes them; damage (cut short, pointing back,
    // claiming more than it holds) yields what came before it, never a read past the block
    // (run under ASan, each block is held in memory of its exact size).
    void exifFactsAreRead_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("adobeRgb");
        const auto row = [](const char* name, ExifRecipe r, int orientation, bool adobe) {
            QTest::newRow(name) << exifOf(r) << orientation << adobe;
        };
        ExifRecipe r;
        row("R03, little-endian", r, 1, true);
        r.bigEndian = true;
        r.orientation = 6;
        row("R03, big-endian, with an orientation", r, 6, true);
        r = {};
        r.prefixed = true;
        row("R03 after Exif\\0\\0", r, 1, true);
        r = {};
        r.indexCount = 3;
        row("R03 without its NUL", r, 1, true);
        r = {};
        r.colourSpaceType = 4;
        row("ColorSpace stored as LONG", r, 1, true);
        r = {};
        r.index = "R98";
        row("R98 (sRGB)", r, 1, false);
        r = {};
        r.index = "THM";
        row("THM (a thumbnail's)", r, 1, false);
        r = {};
        r.colourSpace = 1;
        row("ColorSpace sRGB beside R03", r, 1, false);
        r = {};
        r.colourSpace = 2;
        row("ColorSpace 2 beside R03", r, 1, false);
        r = {};
        r.index = {};
        row("uncalibrated, no interoperability directory", r, 1, false);
        r = {};
        r.index = "R03X";
        r.indexCount = 5;
        row("an index too long to be R03", r, 1, false);
        r = {};
        r.orientation = 8;
        r.damage = ExifDamage::InteropCutShort;
        row("interoperability directory cut short", r, 8, false);
        r.damage = ExifDamage::InteropPastTheEnd;
        row("interoperability pointer past the end", r, 8, false);
        r.damage = ExifDamage::ExifPointsAtFirst;
        row("Exif pointer back at the first directory", r, 8, false);
        r.damage = ExifDamage::InteropPointsAtExif;
        row("interoperability pointer at the Exif directory", r, 8, false);
        r.damage = ExifDamage::ExifCountsTooMany;
        row("Exif directory claiming 65535 entries, read to the block's end", r, 8, true);
        QTest::newRow("no TIFF structure") << QByteArray("Exif\0\0XX", 8) << 1 << false;
    }
    void exifFactsAreRead() {
        QFETCH(QByteArray, block);
        QFETCH(int, orientation);
        QFETCH(bool, adobeRgb);
        const ExifFacts facts = factsOf(block);
        QCOMPARE(facts.orientation, orientation);
        QCOMPARE(facts.adobeRgb, adobeRgb);
    }

    // Cut at every length, an R03 block with an orientation keeps its orientation once that
    // entry is whole, and is Adobe RGB only once the index's entry is whole.
    void exifCutAtEveryLength() {
        ExifRecipe r;
        r.orientation = 3;
        const QByteArray block = exifOf(r);
        const qsizetype orientationEnd = 8 + 2 + 12;
        const qsizetype indexEnd = block.size() - 4;  // the last directory's next pointer
        for (qsizetype n = 0; n <= block.size(); ++n) {
            const ExifFacts facts = factsOf(block.left(n));
            QVERIFY2(facts.orientation == (n >= orientationEnd ? 3 : 1),
                     qPrintable(QStringLiteral("cut at %1").arg(n)));
            QVERIFY2(facts.adobeRgb == (n >= indexEnd),
                     qPrintable(QStringLiteral("cut at %1").arg(n)));
        }
    }

    // Whole files. Marked Adobe RGB, the samples come out as the published figures take
    // Adobe RGB to sRGB; otherwise exactly as the same file without the EXIF block (with the
    // same profile, if any) loads: a profile, sRGB's PNG chunk, another index or colour space,
    // or a damaged block leave the picture alone.
    void adobeRgbByExifIsConverted_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("exif");
        QTest::addColumn<bool>("withIcc");
        QTest::addColumn<QByteArray>("pngChunks");  // PNG only: colour chunks beside eXIf
        QTest::addColumn<bool>("exifAfterPixels");  // PNG only
        QTest::addColumn<bool>("converted");        // else exactly as without the block
        ExifRecipe r;
        const QByteArray r03 = exifOf(r);
        r.index = "R98";
        const QByteArray r98 = exifOf(r);
        r = {};
        r.damage = ExifDamage::InteropCutShort;
        const QByteArray cut = exifOf(r);
        r = {};
        r.bigEndian = true;
        const QByteArray r03Big = exifOf(r);
        r = {};
        r.colourSpace = 1;
        const QByteArray srgbSpace = exifOf(r);
        const QByteArray none;
        for (const char* format : {"jpeg", "png", "webp"}) {
            QTest::addRow("%s, R03", format) << format << r03 << false << none << false << true;
            QTest::addRow("%s, R98", format) << format << r98 << false << none << false << false;
            QTest::addRow("%s, R03 with an sRGB profile", format)
                << format << r03 << true << none << false << false;
            QTest::addRow("%s, interoperability directory cut short", format)
                << format << cut << false << none << false << false;
        }
        QTest::newRow("jpeg, R03, big-endian")
            << "jpeg" << r03Big << false << none << false << true;
        QTest::newRow("jpeg, ColorSpace sRGB with R03")
            << "jpeg" << srgbSpace << false << none << false << false;
        QTest::newRow("png, R03 after the pixels") << "png" << r03 << false << none << true << true;
        QTest::newRow("png, R03 with an sRGB chunk")
            << "png" << r03 << false << pngChunk("sRGB", QByteArray(1, '\0')) << false << false;
    }
    void adobeRgbByExifIsConverted() {
        QFETCH(QString, format);
        QFETCH(QByteArray, exif);
        QFETCH(bool, withIcc);
        QFETCH(QByteArray, pngChunks);
        QFETCH(bool, exifAfterPixels);
        QFETCH(bool, converted);
        const QImage picture = patches();
        const QByteArray icc = withIcc ? srgbIcc() : QByteArray();
        const auto file = [&](const QByteArray& block) {
            if (format == "jpeg") return jpegWith(picture, block, icc);
            if (format == "png") return pngWith(picture, block, icc, pngChunks, exifAfterPixels);
            return webpWith(picture, block, icc);
        };
        const Result<QImage> plain = loadBytes(file({}));
        const Result<QImage> marked = loadBytes(file(exif));
        QVERIFY2(plain.ok(), qPrintable(describe(plain.error)));
        QVERIFY2(marked.ok(), qPrintable(describe(marked.error)));
        if (!converted) {
            QCOMPARE_PICTURES(marked.value, plain.value);
            return;
        }
        // The samples as they are (a JPEG's as decoded) taken as Adobe RGB.
        QImage expected(plain.value.size(), QImage::Format_RGB32);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb p = plain.value.pixel(x, y);
                expected.setPixel(
                    x, y, adobeToSrgb(qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0));
            }
        const int most = largestDifference(marked.value, expected);
        QVERIFY2(most <= 1, qPrintable(QStringLiteral("off by %1").arg(most)));
        QVERIFY(largestDifference(marked.value, plain.value) > 20);
        // The grey stays grey, a level lighter by the curves alone.
        const QRgb grey = marked.value.pixel(kPatchSide / 2, kPatchSide / 2);
        QCOMPARE(qRed(grey), qGreen(grey));
        QCOMPARE(qGreen(grey), qBlue(grey));
    }

    // A 16-bit PNG marked Adobe RGB keeps its 16 bits into the conversion. The patches lie
    // half a level between 8-bit levels near sRGB's gamut edge, where sRGB's steep foot shows
    // the half level: narrowed first, the first patch's red would come out 5 levels off.
    void deepPngByExifIsConvertedAtFullPrecision() {
        const int patchLevels[3][3] = {{141, 249, 0}, {129, 228, 0}, {128, 128, 128}};
        const auto word = [](int level) { return quint16(level * 257 + 126); };
        QImage deep(3 * kPatchSide, kPatchSide, QImage::Format_RGBX64);
        for (int y = 0; y < deep.height(); ++y)
            for (int x = 0; x < deep.width(); ++x) {
                const int* l = patchLevels[x / kPatchSide];
                deep.setPixelColor(x, y, QColor::fromRgba64(word(l[0]), word(l[1]), word(l[2])));
            }
        const auto exact = [&](int i) {
            const int* l = patchLevels[i];
            return adobeToSrgb(word(l[0]) / 65535.0, word(l[1]) / 65535.0, word(l[2]) / 65535.0);
        };
        const QRgb narrowed = adobeToSrgb(141 / 255.0, 249 / 255.0, 0);
        QVERIFY(std::abs(qRed(exact(0)) - qRed(narrowed)) >= 3);  // the test can tell
        const Result<QImage> loaded = loadBytes(pngWith(deep, exifOf({}), {}));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        for (int i = 0; i < 3; ++i) {
            const QRgb want = exact(i);
            const QRgb got = loaded.value.pixel(i * kPatchSide + kPatchSide / 2, kPatchSide / 2);
            const int most =
                std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                          std::abs(qBlue(got) - qBlue(want))});
            QVERIFY2(most <= 1, qPrintable(QStringLiteral("patch %1: %2 against %3")
                                               .arg(i)
                                               .arg(QString::number(got, 16))
                                               .arg(QString::number(want, 16))));
        }
    }

    // The mark stands for the profile an Adobe RGB photo carries: a file with colord's Adobe
    // RGB (1998) profile instead of the mark loads within a level of it.
    void markAndProfileAgree() {
        const QString adobeProfile = QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc");
        QFile profile(adobeProfile);
        if (!profile.open(QIODevice::ReadOnly))
            QSKIP("colord's Adobe RGB profile is not installed");
        const QImage picture = patches();
        const Result<QImage> byMark = loadBytes(jpegWith(picture, exifOf({}), {}));
        const Result<QImage> byProfile = loadBytes(jpegWith(picture, {}, profile.readAll()));
        QVERIFY2(byMark.ok() && byProfile.ok(),
                 qPrintable(describe(byMark.error) + describe(byProfile.error)));
        const int most = largestDifference(byMark.value, byProfile.value);
        QVERIFY2(most <= 1, qPrintable(QStringLiteral("off by %1").arg(most)));
    }

    // The rows of a JPEG marked Adobe RGB are not the loaded picture's: they are declined, as
    // for a file with a profile, and the plain file's rows are given.
    void rowsOfAMarkedJpegAreDeclined() {
        TempFolder folder;
        const QImage picture = patches();
        writeBytes(folder.path("marked.jpg"), jpegWith(picture, exifOf({}), {}));
        ExifRecipe r98;
        r98.index = "R98";
        writeBytes(folder.path("plain.jpg"), jpegWith(picture, exifOf(r98), {}));
        RowsCounted marked, plain;
        PictureLoadOptions one;
        one.threads = 1;
        const Result<bool> markedRows = LoadPictureRows(folder.path("marked.jpg"), marked, one);
        const Result<bool> plainRows = LoadPictureRows(folder.path("plain.jpg"), plain, one);
        QVERIFY(markedRows.ok() && plainRows.ok());
        QVERIFY(!markedRows.value);
        QCOMPARE(marked.given.load(), 0);
        QVERIFY(plainRows.value);
        QCOMPARE(plain.given.load(), picture.height());
    }
};

std::unique_ptr<QObject> makeTestExifColour() { return std::make_unique<TestExifColour>(); }

}  // namespace ordelux::test

#include "tst_exif_colour.moc"
