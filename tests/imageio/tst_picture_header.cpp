// The header reader: every format's size and kind read without decoding, as the loader tells them.
#include <QTest>
#include <memory>

#include "crafted_pictures.h"
#include "imageio/picture_header.h"
#include "imageio/picture_loader.h"
#include "imageio_fixtures.h"
#include "test_support.h"

using namespace ordelux;

class TestPictureHeader : public QObject {
    Q_OBJECT
  private slots:
    // Each header is read without decoding, and agrees with what the loader then decodes.
    void headerOfEveryFormat_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        const QImage picture = patternPicture(37, 23);
        QByteArray topDown = encoded(picture, "bmp");
        topDown.replace(22, 4, QByteArray("\xE9\xFF\xFF\xFF", 4));  // height -23: rows top down
        QTest::newRow("bmp") << encoded(picture, "bmp") << int(PictureFormat::Bmp) << QSize(37, 23);
        QTest::newRow("bmp, rows top down") << topDown << int(PictureFormat::Bmp) << QSize(37, 23);
        QTest::newRow("png") << encoded(picture, "png") << int(PictureFormat::Png) << QSize(37, 23);
        QTest::newRow("gif") << uniformGif(300, 7) << int(PictureFormat::Gif) << QSize(300, 7);
        QTest::newRow("jpeg") << jpegOf(picture) << int(PictureFormat::Jpeg) << QSize(37, 23);
        QTest::newRow("progressive jpeg")
            << jpegOf(picture, {.progressive = true}) << int(PictureFormat::Jpeg) << QSize(37, 23);
        QTest::newRow("lossless webp")
            << losslessWebP(picture) << int(PictureFormat::WebP) << QSize(37, 23);
        QTest::newRow("animated webp")
            << fileBytes(QStringLiteral(ORDELUX_FUZZ_CORPUS "/animated.webp"))
            << int(PictureFormat::WebP) << QSize(24, 16);
        QTest::newRow("lossy webp") << fileBytes(QStringLiteral(ORDELUX_FUZZ_CORPUS "/lossy.webp"))
                                    << int(PictureFormat::WebP) << QSize(24, 16);
        // The screen widened to hold the first frame, as the loader widens it.
        QTest::newRow("gif frame past its screen")
            << gifFrameOnScreen(QSize(24, 16), QRect(30, 20, 40, 8)) << int(PictureFormat::Gif)
            << QSize(70, 28);
        QTest::newRow("gif frame inside its screen")
            << gifFrameOnScreen(QSize(50, 40), QRect(3, 4, 20, 10)) << int(PictureFormat::Gif)
            << QSize(50, 40);
        // libjpeg passes over stray bytes and stuffed zeros before a marker.
        QTest::newRow("jpeg, stuffed zeros before its frame")
            << withStuffedZerosBeforeFrame(jpegOf(picture), 3) << int(PictureFormat::Jpeg)
            << QSize(37, 23);
        QByteArray strayBytes = jpegOf(picture);
        strayBytes.insert(jpegMarkers(strayBytes, 0xC0).first(), QByteArray("\x12\x00\xFF\xFF", 4));
        QTest::newRow("jpeg, stray bytes and fill before its frame")
            << strayBytes << int(PictureFormat::Jpeg) << QSize(37, 23);
        QTest::newRow("progressive 4:4:4 jpeg")
            << jpegOf(picture, {.progressive = true, .lumaAcross = 1, .lumaDown = 1})
            << int(PictureFormat::Jpeg) << QSize(37, 23);
    }
    void headerOfEveryFormat() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        QFETCH(QSize, size);
        TempFolder folder;
        writeBytes(folder.path("picture"), bytes);
        const PictureHeader header = readPictureHeader(folder.path("picture"));
        QCOMPARE(int(header.format), format);
        QCOMPARE(header.size, size);
        QCOMPARE(header.fileBytes, bytes.size());
        QCOMPARE(int(pictureFormatOf(bytes.left(kFormatSignatureBytes))), format);
        const Result<QImage> loaded = LoadPicture(folder.path("picture"));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.size(), size);
        // What the header declares is enough for the decoding, whole and shrunk.
        for (const int denominator : {1, 8}) {
            PictureLoadOptions admitted;
            admitted.admittedSize = header.size;
            admitted.scaleDenominator = denominator;
            const Result<QImage> held = LoadPicture(folder.path("picture"), admitted);
            QVERIFY2(held.ok(), qPrintable(describe(held.error)));
        }
    }

    // Files whose first bytes understate what their decoding takes: the header sees what the
    // decoder will take, and a load admitted at what the first bytes alone said is refused
    // for want of memory before that memory is taken (a gigabyte each otherwise).
    void headerSeesWhatTheDecodingTakes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qint64>("leastLoadBytes");
        QTest::addColumn<QSize>("understated");
        const QSize frameFarAway(327 + 24832, 8960 + 16);
        const qint64 canvasBytes = qint64(frameFarAway.width()) * frameFarAway.height() * 4;
        QTest::newRow("gif: a 24832 x 16 frame at (327, 8960) on a 24 x 16 screen")
            << gifFrameOnScreen(QSize(24, 16), QRect(327, 8960, 24832, 16)) << frameFarAway
            << canvasBytes << QSize(24, 16);
        QTest::newRow("gif reproducer")
            << fileBytes(QStringLiteral(ORDELUX_FUZZ_CRASHES "/gif-frame-at-8960-on-a-24x16-screen.gif"))
            << frameFarAway << canvasBytes << QSize(24, 16);
        // Progressive 4:2:0: a picture of four bytes a pixel and a pixel and a half of
        // coefficients of two bytes, for each of 4120 x 63503 pixels.
        const QSize tall(4120, 63503);
        const qint64 tallBytes = qint64(tall.width()) * tall.height() * 7;
        const QByteArray progressive = jpegOf(patternPicture(64, 16), {.progressive = true});
        QTest::newRow("jpeg: stuffed zeros before a 4120 x 63503 progressive frame")
            << withStuffedZerosBeforeFrame(withJpegSize(progressive, tall.width(), tall.height()), 4)
            << tall << tallBytes << QSize();
        // A 16 x 16 TIFF page in one deflated tile of 16 x 2^28 pixels: 13 GB of tile buffer.
        const qint64 tileBytes = qint64(16) * (qint64(1) << 28) * 3;
        QTest::newRow("tiff: a 16 x 2^28 tile over a 16 x 16 page")
            << tiledTiffOf(QSize(16, 16), QSize(16, 1 << 28), 4096) << QSize(16, 16) << tileBytes
            << QSize(16, 16);
        QTest::newRow("tiff reproducer")
            << fileBytes(QStringLiteral(ORDELUX_FUZZ_CRASHES
                                        "/tiff-16x268435456-tile-over-a-16x16-page-13GB.tif"))
            << QSize(16, 16) << tileBytes << QSize(16, 16);
        QTest::newRow("jpeg reproducer")
            << fileBytes(QStringLiteral(ORDELUX_FUZZ_CRASHES
                                        "/jpeg-stuffed-zeros-before-a-4120x63503-frame.jpg"))
            << tall << tallBytes << QSize();
    }
    void headerSeesWhatTheDecodingTakes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(qint64, leastLoadBytes);
        QFETCH(QSize, understated);
        QVERIFY(!bytes.isEmpty());
        TempFolder folder;
        writeBytes(folder.path("picture"), bytes);
        const PictureHeader header = readPictureHeader(folder.path("picture"));
        QCOMPARE(header.size, size);
        QVERIFY2(pictureLoadBytes(header) >= leastLoadBytes,
                 qPrintable(QString::number(pictureLoadBytes(header))));
        QCOMPARE(pictureHeaderOf(bytes).size, size);
        PictureLoadOptions admitted;
        admitted.admittedSize = understated;
        const Result<QImage> held = LoadPicture(folder.path("picture"), admitted);
        QVERIFY(held.error.is(LoadError::OutOfMemory));
        QCOMPARE(QSize(int(held.error.width), int(held.error.height)), size);
    }

    // What the loader refuses as no picture has no header either; a missing file neither.
    void noHeaderWithoutAPicture_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray notBmp = bmpHeader(10, 10);
        // Byte 14 is the low byte of the info header's own size, right after the 14-byte file
        // header. The "BM" signature stays intact, so the refusal has to come from this field.
        notBmp[14] = char(41);  // no header has 41 bytes
        QTest::newRow("text") << QByteArray("just some words, long enough to be read");
        QTest::newRow("BM over no BMP header") << notBmp;
        QTest::newRow("empty") << QByteArray();
    }
    void noHeaderWithoutAPicture() {
        QFETCH(QByteArray, bytes);
        TempFolder folder;
        writeBytes(folder.path("file"), bytes);
        const PictureHeader header = readPictureHeader(folder.path("file"));
        QCOMPARE(header.format, PictureFormat::None);
        // A default QSize is -1 x -1 and invalid, whereas 0 x 0 counts as valid, so a header that
        // reports zeros for a refused file fails here.
        QVERIFY(!header.size.isValid());
        QVERIFY(!LoadPicture(folder.path("file")).ok());
        QCOMPARE(readPictureHeader(folder.path("missing")).format, PictureFormat::None);
    }
};

namespace ordelux::test {
// The class is declared in a source file, so main reaches it through this factory and owns the
// object it returns.
std::unique_ptr<QObject> makeTestPictureHeader() { return std::make_unique<TestPictureHeader>(); }
}  // namespace ordelux::test

#include "tst_picture_header.moc"
