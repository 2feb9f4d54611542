// Our BMP decoder: every header, depth, mask and run-length code against the picture written
// and against ImageMagick's decode; damage refused; no pixel ever from leftover memory.
#include <malloc.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>
#include <memory>

#include "crafted_bmp.h"
#include "crafted_pictures.h"
#include "imageio/picture_loader.h"
#include "imageio_fixtures.h"
#include "test_support.h"

using namespace ordelux;

Q_DECLARE_METATYPE(ordelux::BmpRecipe)

namespace {

constexpr int kWidth = 37;  // odd, so that every depth's rows are padded
constexpr int kHeight = 13;

// ImageMagick's decode of a file, transparency over black; null when it cannot read it.
QImage imageMagickDecode(const QByteArray& bytes) {
    TempFolder folder;
    writeBytes(folder.path("in.bmp"), bytes);
    QProcess convert;
    convert.start("convert", {folder.path("in.bmp"), "-background", "black", "-alpha", "remove",
                              "-alpha", "off", "-depth", "8", folder.path("out.ppm")});
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0) return {};
    return QImage(folder.path("out.ppm")).convertToFormat(QImage::Format_RGB32);
}

// The largest difference of any channel, or -1 when the sizes differ.

}  // namespace

class TestBmpDecoder : public QObject {
    Q_OBJECT
  private slots:
    // Each file decodes to exactly the picture its values stand for; where ImageMagick reads
    // the file right, its decode agrees within a step of rounding.
    void decodesAsWritten_data() {
        QTest::addColumn<BmpRecipe>("recipe");
        QTest::addColumn<bool>("imageMagickReadsIt");
        const auto row = [](const char* name, BmpRecipe recipe, bool magick = true) {
            QTest::newRow(name) << recipe << magick;
        };
        row("OS/2 1.x, 1 bit", {.headerSize = 12, .bits = 1});
        row("OS/2 1.x, 4 bits", {.headerSize = 12, .bits = 4});
        row("OS/2 1.x, 8 bits", {.headerSize = 12, .bits = 8});
        row("OS/2 1.x, 24 bits", {.headerSize = 12, .bits = 24});
        row("1 bit", {.bits = 1});
        row("4 bits", {.bits = 4});
        row("8 bits", {.bits = 8});
        row("16 bits, 5-5-5", {.bits = 16});
        row("24 bits", {.bits = 24});
        row("32 bits", {.bits = 32});
        row("8 bits, 5 colours declared", {.bits = 8, .paletteEntries = 5});
        row("4 bits, no colour count: all 16", {.bits = 4, .declarePalette = false});
        row("1 bit, rows top down", {.bits = 1, .topDown = true});
        row("8 bits, rows top down", {.bits = 8, .topDown = true});
        row("24 bits, rows top down", {.bits = 24, .topDown = true});
        row("bit fields 5-6-5", {.bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}});
        row("bit fields 8-8-8 in 32 bits",
            {.bits = 32, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}});
        row("alpha mask 8-8-8-8 in the 56-byte header",
            {.headerSize = 56,
             .bits = 32,
             .compression = 3,
             .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}});
        row("alpha mask in the 108-byte header", {.headerSize = 108,
                                                  .bits = 32,
                                                  .compression = 3,
                                                  .masks = {0xFF00, 0xFF0000, 0xFF000000, 0xFF}});
        row("24 bits, 124-byte header", {.headerSize = 124, .bits = 24});
        row("8 bits, 124-byte header", {.headerSize = 124, .bits = 8});
        row("alpha mask in the 124-byte header", {.headerSize = 124,
                                                  .bits = 32,
                                                  .compression = 3,
                                                  .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}});
        // ImageMagick 6 scales fields of other widths by shifting, and reads them wrongly
        // (a 3-bit 7 comes out 224); the picture written is the only judge of these.
        row("bit fields 10-10-10-2",
            {.headerSize = 56,
             .bits = 32,
             .compression = 3,
             .masks = {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}},
            false);
        row("bit fields 11-11-10",
            {.bits = 32, .compression = 3, .masks = {0xFFE00000, 0x1FFC00, 0x3FF}}, false);
        row("bit fields 3-10-3", {.bits = 16, .compression = 3, .masks = {0xE000, 0x1FF8, 0x7}},
            false);
        row("bit fields 7-18-7",
            {.bits = 32, .compression = 3, .masks = {0xFE000000, 0x1FFFF80, 0x7F}}, false);
        row("bit fields 4-4-4-4",
            {.headerSize = 56,
             .bits = 16,
             .compression = 3,
             .masks = {0x0F00, 0x00F0, 0x000F, 0xF000}},
            false);
        row("bit fields 1-5-5-5",
            {.headerSize = 56,
             .bits = 16,
             .compression = 3,
             .masks = {0x7C00, 0x03E0, 0x001F, 0x8000}},
            false);
        row("RLE8, runs and absolute runs only", {.bits = 8, .compression = 1, .skips = false});
        row("RLE8 with line ends and deltas", {.bits = 8, .compression = 1});
        row("RLE4 with line ends and deltas", {.bits = 4, .compression = 2});
        row("RLE4, 5 colours", {.bits = 4, .compression = 2, .paletteEntries = 5});
        // ImageMagick 6 refuses these, or reads OS/2 2.x palettes as three bytes an entry and
        // the 52-byte header without its masks: the picture written judges them alone.
        row("OS/2 1.x, 8 bits, a palette of 20 told by the pixels' offset",
            {.headerSize = 12, .bits = 8, .paletteEntries = 20}, false);
        row("OS/2 2.x, 16-byte header, 24 bits", {.headerSize = 16, .bits = 24}, false);
        row("OS/2 2.x, 8 bits", {.headerSize = 64, .bits = 8}, false);
        row("OS/2 2.x, RLE8", {.headerSize = 64, .bits = 8, .compression = 1}, false);
        row("OS/2 2.x, RLE24", {.headerSize = 64, .bits = 24, .compression = 4}, false);
        row("OS/2 2.x, RLE24 under a 40-byte header", {.bits = 24, .compression = 4}, false);
        row("2 bits", {.bits = 2}, false);
        row("8 bits, indices past the palette: black",
            {.bits = 8, .paletteEntries = 5, .indexRange = 12}, false);
        row("bit fields 8-8-8 in the 52-byte header",
            {.headerSize = 52, .bits = 32, .compression = 3, .masks = {0xFF, 0xFF00, 0xFF0000}},
            false);
        row("alpha bit fields 8-8-8-8",
            {.bits = 32, .compression = 6, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}, false);
    }
    void decodesAsWritten() {
        QFETCH(BmpRecipe, recipe);
        QFETCH(bool, imageMagickReadsIt);
        const CraftedBmp bmp = craftBmp(recipe, kWidth, kHeight);
        const Result<QImage> loaded = decodePicture(bmp.bytes);
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE_PICTURES(loaded.value, bmp.expected);
        if (!imageMagickReadsIt) return;
        if (QStandardPaths::findExecutable("convert").isEmpty())
            QSKIP("ImageMagick's convert is not installed");
        const QImage theirs = imageMagickDecode(bmp.bytes);
        QVERIFY2(!theirs.isNull(), "ImageMagick cannot read the file");
        const int difference = largestDifference(loaded.value, theirs);
        QVERIFY2(difference >= 0 && difference <= 1,
                 qPrintable(QStringLiteral("differs from ImageMagick's decode by %1 (%2)")
                                .arg(difference)
                                .arg(pictureDifference(loaded.value, theirs))));
    }

    // Data that ends early refuses as cut short; codes that write past the picture, and bytes
    // the headers do not account for, as damaged.
    void damageRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Failure>("reason");
        const QByteArray rle8 = craftBmp({.bits = 8, .compression = 1}, 8, 4).bytes;
        const QByteArray rle4 = craftBmp({.bits = 4, .compression = 2}, 8, 4).bytes;
        const QByteArray rle24 = craftBmp({.bits = 24, .compression = 4}, 8, 4).bytes;
        const QByteArray end("\x00\x01", 2);
        const QByteArray lineEnd("\x00\x00", 2);
        const auto codes = [](const char* bytes, int length) { return QByteArray(bytes, length); };
        QTest::newRow("RLE8 run past the line's end")
            << withBmpPixelData(rle8, codes("\x09\x01", 2) + end) << Failure(LoadError::Corrupt);
        QTest::newRow("RLE8 absolute run past the line's end")
            << withBmpPixelData(rle8, codes("\x00\x09", 2) + QByteArray(10, '\x01') + end)
            << Failure(LoadError::Corrupt);
        QTest::newRow("RLE8 delta past the picture's side")
            << withBmpPixelData(rle8, codes("\x04\x01\x00\x02\x05\x00", 6) + end) << Failure(LoadError::Corrupt);
        QTest::newRow("RLE8 delta below the picture")
            << withBmpPixelData(rle8, codes("\x00\x02\x00\x05", 4) + end) << Failure(LoadError::Corrupt);
        QTest::newRow("RLE8 run below the last row")
            << withBmpPixelData(rle8,
                                lineEnd + lineEnd + lineEnd + lineEnd + codes("\x02\x01", 2) + end)
            << Failure(LoadError::Corrupt);
        QTest::newRow("RLE4 run past the line's end")
            << withBmpPixelData(rle4, codes("\x09\x12", 2) + end) << Failure(LoadError::Corrupt);
        QTest::newRow("RLE24 run past the line's end")
            << withBmpPixelData(rle24, codes("\x09\x10\x20\x30", 4) + end) << Failure(LoadError::Corrupt);
        QTest::newRow("RLE8 without its end mark")
            << withBmpPixelData(rle8, codes("\x08\x01\x00\x00\x08\x02", 6)) << Failure(LoadError::Incomplete);
        QTest::newRow("RLE8 cut inside an absolute run")
            << withBmpPixelData(rle8, codes("\x00\x05\x01\x02", 4)) << Failure(LoadError::Incomplete);
        QTest::newRow("RLE8 cut short") << rle8.left(rle8.size() - 3) << Failure(LoadError::Incomplete);

        const QByteArray plain = craftBmp({.bits = 24}, 30, 20).bytes;
        QByteArray inserted =
            plain;  // four bytes put into the pixel data, the headers as they were
        inserted.insert(plain.size() / 2, QByteArray("\x10\x20\x30\x40", 4));
        QByteArray offsetInHeader = plain;
        offsetInHeader[10] = char(30);
        QByteArray paletteCut = craftBmp({.bits = 8}, 4, 4).bytes;
        paletteCut = paletteCut.left(14 + 40 + 100);
        QTest::newRow("24 bits cut short") << plain.left(plain.size() - 7) << Failure(LoadError::Incomplete);
        QTest::newRow("bytes put into the pixel data") << inserted << Failure(LoadError::Corrupt);
        QTest::newRow("pixels said to start inside the header") << offsetInHeader << Failure(LoadError::Corrupt);
        QTest::newRow("cut inside the palette") << paletteCut << Failure(LoadError::Incomplete);
        // 100,000 colours declared, the pixels right after the header: no palette is there.
        QByteArray noPalette = craftBmp({.bits = 8, .paletteEntries = 0, .indexRange = 1}, 4, 4).bytes;
        qToLittleEndian<quint32>(100000, noPalette.data() + 14 + 32);
        QTest::newRow("8 bits, 100,000 colours declared, no room for a palette")
            << noPalette << Failure(LoadError::Corrupt);
    }
    void damageRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(Failure, reason);
        const Result<QImage> loaded = decodePicture(bytes);
        QVERIFY2(!loaded.ok(), "damaged data was accepted");
        QVERIFY2(isReason(loaded.error, reason),
                 qPrintable(describe(loaded.error)));
    }

    // ImageMagick encodes each row with its padding: a run into the padding of a row of 5 (to
    // 8 pixels) loads, the pixels past the side dropped; the row is otherwise black.
    void runIntoTheRowPaddingLoads() {
        const QByteArray rle8 = craftBmp({.bits = 8, .compression = 1}, 5, 2).bytes;
        const Result<QImage> loaded =
            decodePicture(withBmpPixelData(rle8, QByteArray("\x08\x01\x00\x00\x00\x01", 6)));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QImage expected = solidPicture(5, 2, Qt::black);
        const qsizetype entry1 = 14 + 40 + 4;  // the palette's second entry: blue, green, red
        const QRgb colour =
            qRgb(quint8(rle8[entry1 + 2]), quint8(rle8[entry1 + 1]), quint8(rle8[entry1]));
        for (int x = 0; x < 5; ++x) expected.setPixel(x, 1, colour);  // the bottom row comes first
        QCOMPARE_PICTURES(loaded.value, expected);
    }

    // Pixels the run-length codes skip are black whatever the memory held before: decoded twice
    // with the allocator filling fresh memory with two patterns (MALLOC_PERTURB_'s setting),
    // the pictures are the same, and black where nothing was written.
    void skippedPixelsNeverShowLeftoverMemory_data() {
        QTest::addColumn<BmpRecipe>("recipe");
        QTest::newRow("RLE8") << BmpRecipe{.bits = 8, .compression = 1};
        QTest::newRow("RLE4") << BmpRecipe{.bits = 4, .compression = 2};
        QTest::newRow("RLE24") << BmpRecipe{.bits = 24, .compression = 4};
    }
    void skippedPixelsNeverShowLeftoverMemory() {
        QFETCH(BmpRecipe, recipe);
        // Small enough for the allocator's heap, where the fill pattern applies.
        const CraftedBmp bmp = craftBmp(recipe, 90, 60);
        const auto decodedWith = [&bmp](int pattern) {
            mallopt(M_PERTURB, pattern);
            Result<QImage> loaded = decodePicture(bmp.bytes);
            mallopt(M_PERTURB, 0);
            return loaded;
        };
        const Result<QImage> first = decodedWith(0x35);
        const Result<QImage> second = decodedWith(0xCA);
        QVERIFY2(first.ok() && second.ok(),
                 qPrintable(describe(first.error) + describe(second.error)));
        QCOMPARE_PICTURES(first.value, second.value);
        QCOMPARE_PICTURES(first.value, bmp.expected);
    }

    // A JPEG or PNG inside a BMP is decoded by its own decoder, and must be the size the BMP says.
    void embeddedPictures() {
        const QImage picture = patternPicture(29, 17);
        const QByteArray png = encoded(picture, "png");
        const Result<QImage> fromPng = decodePicture(bmpAround(png, 5, 29, 17));
        QVERIFY2(fromPng.ok(), qPrintable(describe(fromPng.error)));
        QCOMPARE_PICTURES(fromPng.value, picture);

        const QByteArray jpeg = jpegOf(picture);
        const Result<QImage> fromJpeg = decodePicture(bmpAround(jpeg, 4, 29, 17));
        QVERIFY2(fromJpeg.ok(), qPrintable(describe(fromJpeg.error)));
        QCOMPARE_PICTURES(fromJpeg.value, decodePicture(jpeg).value);

        QVERIFY(!decodePicture(bmpAround(png, 5, 30, 17)).ok());  // not the size it says
        QVERIFY(!decodePicture(bmpAround(png, 4, 29, 17)).ok());  // a PNG said to be a JPEG
        QVERIFY(!decodePicture(bmpAround(png.left(png.size() / 2), 5, 29, 17)).ok());
    }

    // An alpha mask over alpha that is zero everywhere shows the colours, not a black picture.
    void alphaZeroEverywhereIsOpaque() {
        const BmpRecipe recipe{.headerSize = 56,
                               .bits = 32,
                               .compression = 3,
                               .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};
        QByteArray bmp = craftBmp(recipe, 6, 3).bytes;
        const qsizetype at = qsizetype(quint8(bmp[10]));
        for (qsizetype p = at + 3; p < bmp.size(); p += 4) bmp[p] = '\0';
        const Result<QImage> loaded = decodePicture(bmp);
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        const CraftedBmp opaque = craftBmp({.bits = 32}, 6, 3);
        QCOMPARE_PICTURES(loaded.value, opaque.expected);
    }
};

namespace ordelux::test {
std::unique_ptr<QObject> makeTestBmpDecoder() { return std::make_unique<TestBmpDecoder>(); }
}  // namespace ordelux::test

#include "tst_bmp_decoder.moc"
