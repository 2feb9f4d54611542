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
    }

    // What the loader refuses as no picture has no header either; a missing file neither.
    void noHeaderWithoutAPicture_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray notBmp = bmpHeader(10, 10);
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
        QVERIFY(!header.size.isValid());
        QVERIFY(!LoadPicture(folder.path("file")).ok());
        QCOMPARE(readPictureHeader(folder.path("missing")).format, PictureFormat::None);
    }
};

namespace ordelux::test {
std::unique_ptr<QObject> makeTestPictureHeader() { return std::make_unique<TestPictureHeader>(); }
}  // namespace ordelux::test

#include "tst_picture_header.moc"
