// The loader: every format by its own decoder, damage refused with its reason, the limits.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cstring>
#include <memory>

#include "crafted_pictures.h"
#include "imageio/decoders/jpeg_decoder.h"
#include "imageio/file_path.h"
#include "imageio/picture_header.h"
#include "imageio/picture_loader.h"
#include "imageio/picture_memory.h"
#include "imageio/picture_reasons.h"
#include "imageio_fixtures.h"
#include "test_support.h"

using namespace ordelux;

namespace {

// The process's peak resident memory forgotten, so that what follows sets it anew.
bool resetPeak() {
    // Writing 5 to clear_refs makes Linux lower the recorded peak to the present resident size.
    // QFile holds the byte in its buffer until refs is destroyed on return, which is still before
    // the caller takes its first reading. False means that the file could not be opened or
    // written, and the callers then skip their test.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}
// The peak resident memory since the last reset, in KB.
qint64 peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    const QByteArray text = status.readAll();
    const qsizetype at = text.indexOf("VmHWM:");
    // "VmHWM:" is 6 characters long, so the value runs from at + 6 to the end of that line. A line
    // such as "VmHWM:   123456 kB" is trimmed to "123456 kB", and its first word gives 123456.
    return text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toLongLong();
}

}  // namespace

class TestPictureLoader : public QObject {
    Q_OBJECT
  private slots:
    void pictureMemoryHoldsWholePictures_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QImage::Format>("format");
        // At 4 bytes a dot the first three sizes take 140 bytes, about 3.1 MB and about 18 MB, and
        // the last takes about 6 MB at one byte a dot, so small and large pictures are both
        // covered. The sides are odd so that no size is a round multiple of a page.
        QTest::newRow("small, from Qt") << QSize(7, 5) << QImage::Format_RGB32;
        QTest::newRow("a few huge pages") << QSize(1001, 777) << QImage::Format_ARGB32;
        QTest::newRow("large, paged ahead") << QSize(2501, 1801) << QImage::Format_RGB32;
        QTest::newRow("not 32 bits") << QSize(3001, 2001) << QImage::Format_Grayscale8;
    }
    void pictureMemoryHoldsWholePictures() {
        QFETCH(QSize, size);
        QFETCH(QImage::Format, format);
        const auto fillAndCheck = [&](QImage& image) {
            QCOMPARE(image.size(), size);
            QCOMPARE(image.format(), format);
            // A row may be padded, hence "at least": 3001 dots of Grayscale8 need 3001 bytes, and
            // the stride may be larger.
            QVERIFY(image.bytesPerLine() >= size.width() * image.depth() / 8);
            // The step of height - 1 visits just the first and the last row: for 5 rows, y is 0
            // and then 4. A size one row high would make the step 0 and the loop endless, so rows
            // added to the table need a height of 2 or more. Writing the last byte of the last row
            // shows that the memory reaches to the picture's end.
            for (int y = 0; y < size.height(); y += size.height() - 1) {
                std::memset(image.scanLine(y), 0x5a, std::size_t(image.bytesPerLine()));
                QCOMPARE(image.constScanLine(y)[image.bytesPerLine() - 1], uchar(0x5a));
            }
        };
        QImage kept;
        {
            PictureMemory memory(size, format);
            QVERIFY(memory.ok());
            fillAndCheck(memory.image());
            // Assigning a QImage shares its pixels instead of copying them. The check after the
            // block therefore reads the pixels that PictureMemory provided, after that object has
            // been destroyed.
            kept = memory.image();
        }
        // The picture outlives the memory that took it.
        QCOMPARE(kept.constScanLine(size.height() - 1)[0], uchar(0x5a));
        QImage alone = imageInHugePages(size, format);
        QVERIFY(!alone.isNull());
        fillAndCheck(alone);
        // A side of zero leaves nothing to allocate. Both ways of getting memory must report that,
        // one through ok() and the other through a null image.
        QVERIFY(!PictureMemory(QSize(0, 3), format).ok());
        QVERIFY(imageInHugePages(QSize(3, 0), format).isNull());
    }

    // A part copied into huge pages is what QImage::copy makes of it: pixels, format and what a
    // picture carries besides; a part reaching outside, or of another depth, is Qt's copy.
    void copyInHugePagesIsQtsCopy_data() {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QRect>("part");
        QTest::newRow("large part") << QImage::Format_RGB32 << QRect(13, 7, 1500, 900);
        QTest::newRow("large, with alpha") << QImage::Format_ARGB32 << QRect(0, 1, 1601, 1000);
        QTest::newRow("small part") << QImage::Format_RGB32 << QRect(5, 3, 40, 30);
        // The picture is 1700 x 1100, while this part spans columns 900 to 2099 and rows 500 to
        // 2099, so it leaves the picture on the right and at the bottom. QImage::copy fills the
        // dots outside with zeros, and the copy must do the same.
        QTest::newRow("reaching outside") << QImage::Format_RGB32 << QRect(900, 500, 1200, 1600);
        QTest::newRow("not 32 bits") << QImage::Format_RGB888 << QRect(1, 2, 1500, 1000);
    }
    void copyInHugePagesIsQtsCopy() {
        QFETCH(QImage::Format, format);
        QFETCH(QRect, part);
        QImage picture = patternPicture(1700, 1100).convertToFormat(format);
        // The two resolutions differ so that swapping them would show. They are checked one by one
        // below, together with the text, because comparing two QImages with == looks at the pixels
        // and not at these.
        picture.setDotsPerMeterX(2835);
        picture.setDotsPerMeterY(3937);
        picture.setText(QStringLiteral("Comment"), QStringLiteral("kept"));
        const QImage expected = picture.copy(part);
        const QImage copy = copyInHugePages(picture, part);
        QCOMPARE(copy.format(), expected.format());
        QCOMPARE(copy.dotsPerMeterX(), 2835);
        QCOMPARE(copy.dotsPerMeterY(), 3937);
        QCOMPARE(copy.text(QStringLiteral("Comment")), QStringLiteral("kept"));
        QCOMPARE(copy, expected);
        picture.fill(Qt::red);  // the copy holds pixels of its own
        // Here expected is a deep copy made by Qt, so it stays as it was when the picture turns
        // red. A copy that merely pointed into the picture's rows would have turned red with them.
        QCOMPARE(copy, expected);
    }

    void loadsEveryFormat_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("bmp") << QByteArray("bmp") << "p.bmp";
        QTest::newRow("png") << QByteArray("png") << "p.png";
        QTest::newRow("bmp named .jpg: content decides") << QByteArray("bmp") << "p.jpg";
        QTest::newRow("hidden file") << QByteArray("bmp") << ".hidden.bmp";
    }
    void loadsEveryFormat() {
        QFETCH(QByteArray, format);
        QFETCH(QString, name);
        TempFolder folder;
        const QImage picture = patternPicture(23, 17);
        writeBytes(folder.path(name), encoded(picture, format));
        const Result<QImage> loaded = LoadPicture(folder.path(name));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.format(), QImage::Format_RGB32);
        QCOMPARE_PICTURES(loaded.value, picture);
    }
    void loadsJpeg() {
        TempFolder folder;
        writeBytes(folder.path("p.jpeg"),
                   encoded(solidPicture(40, 30, QColor(200, 40, 40)), "jpeg"));
        const Result<QImage> loaded = LoadPicture(folder.path("p.jpeg"));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.size(), QSize(40, 30));
        QVERIFY(qAbs(qRed(loaded.value.pixel(20, 15)) - 200) < 8);
    }
    void loadsGif() {
        const Result<QImage> loaded = LoadPicture(testData("pattern.gif"));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.size(), QSize(6, 4));
        QCOMPARE(QColor(loaded.value.pixel(0, 0)), QColor(0, 0, 255));
        QCOMPARE(QColor(loaded.value.pixel(5, 3)), QColor(0, 255, 0));
        QCOMPARE(QColor(loaded.value.pixel(2, 2)), QColor(255, 0, 0));
    }
    void transparencyBecomesItsColourOverBlack() {
        const Result<QImage> loaded = LoadPicture(testData("transparent.gif"));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.format(), QImage::Format_RGB32);
        QCOMPARE(QColor(loaded.value.pixel(1, 1)), QColor(0, 0, 0));
        QCOMPARE(QColor(loaded.value.pixel(2, 2)), QColor(255, 255, 0));

        TempFolder folder;
        QImage halfRed(2, 1, QImage::Format_ARGB32);
        halfRed.fill(qRgba(255, 0, 0, 128));
        writeBytes(folder.path("a.png"), encoded(halfRed, "png"));
        const Result<QImage> png = LoadPicture(folder.path("a.png"));
        QVERIFY(png.ok());
        QVERIFY(qAbs(qRed(png.value.pixel(0, 0)) - 128) <= 1);
        QCOMPARE(qGreen(png.value.pixel(0, 0)), 0);
    }
    // Stray bytes before the end marker are what a decoder that lost its place in damaged data
    // leaves behind: they refuse, as do stray bytes anywhere after the first scan began. (The
    // few bytes libjpeg's bit reader takes in ahead of the marker it never reports.)
    void strayBytesBeforeTheEndMarkerRefuse() {
        TempFolder folder;
        QByteArray jpeg = encoded(patternPicture(64, 48), "jpeg");
        QCOMPARE(jpeg.right(2), QByteArray("\xff\xd9"));
        jpeg.insert(jpeg.size() - 2, QByteArray(16, '\x02'));
        writeBytes(folder.path("camera.jpg"), jpeg);
        const Result<QImage> loaded = LoadPicture(folder.path("camera.jpg"));
        QVERIFY(!loaded.ok());
        QVERIFY2(loaded.error.is(LoadError::Corrupt), qPrintable(describe(loaded.error)));
    }
    void exifOrientationIsApplied() {
        TempFolder folder;
        QImage picture = solidPicture(40, 20, Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(picture));
        writeBytes(folder.path("rotated.jpg"), bytes);
        const Result<QImage> loaded = LoadPicture(folder.path("rotated.jpg"));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.size(), QSize(20, 40));
    }

    // A JPEG can be shrunk while it is decoded: each side divided, rounded up.
    void jpegShrinksWhileDecoding_data() {
        QTest::addColumn<int>("denominator");
        QTest::addColumn<QSize>("size");
        QTest::newRow("full size") << 1 << QSize(100, 61);
        QTest::newRow("half") << 2 << QSize(50, 31);
        QTest::newRow("quarter") << 4 << QSize(25, 16);
        QTest::newRow("eighth") << 8 << QSize(13, 8);
    }
    void jpegShrinksWhileDecoding() {
        QFETCH(int, denominator);
        QFETCH(QSize, size);
        TempFolder folder;
        writeBytes(folder.path("p.jpg"),
                   encoded(solidPicture(100, 61, QColor(30, 140, 220)), "jpeg"));
        PictureLoadOptions options;
        options.scaleDenominator = denominator;
        const Result<QImage> loaded = LoadPicture(folder.path("p.jpg"), options);
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.size(), size);
        const QColor centre = loaded.value.pixelColor(size.width() / 2, size.height() / 2);
        QVERIFY2(qAbs(centre.red() - 30) < 6 && qAbs(centre.green() - 140) < 6 &&
                     qAbs(centre.blue() - 220) < 6,
                 qPrintable(centre.name()));
    }

    // A panorama longer than the square's side loads; the limits themselves are checked on
    // crafted headers below.
    void panoramaLoads_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("width");
        QTest::newRow("jpeg 16385 wide") << QByteArray("jpeg") << 16385;
        QTest::newRow("jpeg 65500 wide, the format's own limit") << QByteArray("jpeg") << 65500;
        QTest::newRow("png 65535 wide") << QByteArray("png") << 65535;
    }
    void panoramaLoads() {
        QFETCH(QByteArray, format);
        QFETCH(int, width);
        TempFolder folder;
        const QImage picture = solidPicture(width, 2, Qt::gray);
        writeBytes(folder.path("wide"), encoded(picture, format));
        const Result<QImage> loaded = LoadPicture(folder.path("wide"));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.size(), picture.size());
    }
    // Far more than Qt's default allocation limit allows, well inside ours.
    void largePhotoLoads() {
        TempFolder folder;
        writeBytes(folder.path("big.bmp"), encoded(solidPicture(9000, 7000, Qt::darkCyan), "bmp"));
        const Result<QImage> loaded = LoadPicture(folder.path("big.bmp"));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.size(), QSize(9000, 7000));
    }

    // A large JPEG is decoded into memory prepared ahead of the decoder: the very same pixels.
    void largeJpegDecodesAsQtDoes() {
        TempFolder folder;
        const QByteArray jpeg = encoded(patternPicture(3000, 2000), "jpeg");
        writeBytes(folder.path("large.jpg"), jpeg);
        const Result<QImage> loaded = LoadPicture(folder.path("large.jpg"));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QImage plain;
        QVERIFY(plain.loadFromData(jpeg, "jpeg"));
        QCOMPARE_PICTURES(loaded.value, plain);
    }

    // A JPEG of one scan is decoded by several decoders, one a band of rows: the very pixels of
    // one decoder, whatever the sampling, the colours, the restarts, the shrink on decoding and
    // a height that ends inside a block row.
    void bandedJpegIsOneDecodersPicture_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("denominator");
        const QImage picture = patternPicture(1501, 1203);
        const QByteArray plain = jpegOf(picture);
        QTest::newRow("4:2:0") << plain << 1;
        QTest::newRow("4:2:0, half on decoding") << jpegOf(patternPicture(2403, 1807)) << 2;
        QTest::newRow("4:2:0, an eighth on decoding") << plain << 8;
        QTest::newRow("4:2:2") << jpegOf(picture, {.lumaAcross = 2, .lumaDown = 1}) << 1;
        QTest::newRow("4:4:0") << jpegOf(picture, {.lumaAcross = 1, .lumaDown = 2}) << 1;
        QTest::newRow("4:4:4") << jpegOf(picture, {.lumaAcross = 1, .lumaDown = 1}) << 1;
        QTest::newRow("grey") << jpegOf(picture, {.grey = true}) << 1;
        QTest::newRow("CMYK") << jpegOf(picture, {.cmyk = true}) << 1;
        QTest::newRow("restarts") << jpegOf(picture, {.restartRows = 3}) << 1;
        QTest::newRow("arithmetic") << jpegOf(picture, {.arithmetic = true}) << 1;
        QTest::newRow("progressive: one decoder") << jpegOf(picture, {.progressive = true}) << 1;
    }
    void bandedJpegIsOneDecodersPicture() {
        QFETCH(QByteArray, jpeg);
        QFETCH(int, denominator);
        PictureLoadOptions one;
        one.scaleDenominator = denominator;
        one.threads = 1;
        PictureLoadOptions several = one;
        several.threads = 4;
        const Result<QImage> single = decodePicture(jpeg, one);
        QVERIFY2(single.ok(), qPrintable(describe(single.error)));
        const Result<QImage> banded = decodePicture(jpeg, several);
        QVERIFY2(banded.ok(), qPrintable(describe(banded.error)));
        QCOMPARE_PICTURES(banded.value, single.value);
    }

    // Damage is judged as by one decoder wherever it lies among the bands.
    void bandedJpegDamageIsRefused_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<Failure>("reason");
        const QByteArray plain = jpegOf(patternPicture(1501, 1203));
        const qsizetype data = jpegMarkers(plain, 0xDA).first() + 20;
        QTest::newRow("cut in the first band") << plain.left(data + (plain.size() - data) / 5) << Failure(LoadError::Incomplete);
        QTest::newRow("cut in the last band") << plain.left(plain.size() - 200) << Failure(LoadError::Incomplete);
        QTest::newRow("bad codes") << withBadHuffmanCodes(plain) << Failure(LoadError::Corrupt);
        QByteArray trashed = plain;  // a desynchronised stretch inside the second band
        for (qsizetype i = data + (plain.size() - data) * 7 / 10; i < data + (plain.size() - data) * 7 / 10 + 64; ++i)
            trashed[i] = char(0x5A);
        QTest::newRow("trash in the middle") << trashed << Failure();
    }
    void bandedJpegDamageIsRefused() {
        QFETCH(QByteArray, jpeg);
        QFETCH(Failure, reason);
        PictureLoadOptions one;
        one.threads = 1;
        PictureLoadOptions several;
        several.threads = 4;
        const Result<QImage> single = decodePicture(jpeg, one);
        const Result<QImage> banded = decodePicture(jpeg, several);
        QCOMPARE(banded.ok(), single.ok());
        if (single.ok()) {
            // What one decoder takes for whole, so do the bands, with its very pixels.
            QCOMPARE_PICTURES(banded.value, single.value);
            return;
        }
        QCOMPARE(banded.error, single.error);
        QVERIFY2(isReason(banded.error, reason),
                 qPrintable(describe(banded.error)));
    }

    // Both sides of each line: a JPEG oddity that loses nothing loads with exactly the pixels of
    // the plain file; a loss of data is refused, with its reason.
    void jpegWarningsByMeaning_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("plain");  // empty: refused
        QTest::addColumn<Failure>("reason");
        const QImage picture = patternPicture(67, 45);
        const QByteArray jpeg = jpegOf(picture);
        const QByteArray progressive = jpegOf(picture, {.progressive = true});
        const QByteArray arithmetic = jpegOf(picture, {.arithmetic = true});
        const QByteArray restarts = jpegOf(patternPicture(40, 120), {.restartRows = 1});

        QByteArray oddScan = jpeg;  // a sequential scan declaring spectral selection 0..31
        const qsizetype sos = jpegMarkers(jpeg, 0xDA).first();
        oddScan[sos + 5 + 2 * quint8(jpeg[sos + 4])] = char(31);
        QByteArray adobe = jpeg;  // an Adobe marker with a transform code of no meaning
        adobe.insert(2, QByteArray("\xFF\xEE\x00\x0E"
                                   "Adobe\x00\x64\x00\x00\x00\x00\x07",
                                   16));
        QByteArray jfif2 = jpeg;  // JFIF revision 2.1
        jfif2[2 + 9] = char(2);
        QByteArray lostRestart = restarts;  // RST2 where RST1 belongs
        lostRestart[jpegMarkers(restarts, 0xD1).first() + 1] = char(0xD2);

        QTest::newRow("odd scan parameters load") << oddScan << jpeg << Failure();
        QTest::newRow("unknown Adobe transform loads") << adobe << jpeg << Failure();
        QTest::newRow("JFIF revision 2 loads") << jfif2 << jpeg << Failure();
        QTest::newRow("stray bytes before a table load")
            << withStrayBytes(jpeg, jpegMarkers(jpeg, 0xDB).first()) << jpeg << Failure();
        QTest::newRow("stray bytes before the first scan load")
            << withStrayBytes(jpeg, jpegMarkers(jpeg, 0xDA).first()) << jpeg << Failure();
        QTest::newRow("progressive loads") << progressive << progressive << Failure();
        QTest::newRow("arithmetic coding loads") << arithmetic << arithmetic << Failure();

        QTest::newRow("cut inside the data")
            << jpeg.left(jpeg.size() * 2 / 3) << QByteArray() << Failure(LoadError::Incomplete);
        QTest::newRow("only the end marker missing")
            << jpeg.left(jpeg.size() - 2) << QByteArray() << Failure(LoadError::Incomplete);
        QTest::newRow("progressive cut at a scan boundary")
            << progressive.left(jpegMarkers(progressive, 0xDA).last()) << QByteArray() << Failure(LoadError::Incomplete);
        QTest::newRow("progressive cut at its first scan boundary")
            << progressive.left(jpegMarkers(progressive, 0xDA)[1]) << QByteArray() << Failure(LoadError::Incomplete);
        QTest::newRow("arithmetic coding cut short")
            << arithmetic.left(arithmetic.size() * 3 / 4) << QByteArray() << Failure(LoadError::Incomplete);
        QTest::newRow("a restart marker lost") << lostRestart << QByteArray() << Failure(LoadError::Corrupt);
        QTest::newRow("stray bytes before the end marker")
            << withStrayBytes(jpeg, jpeg.size() - 2, 16) << QByteArray() << Failure(LoadError::Corrupt);
        QTest::newRow("stray bytes before a restart marker")
            << withStrayBytes(restarts, jpegMarkers(restarts, 0xD3).first(), 16) << QByteArray()
            << Failure(LoadError::Corrupt);
        QTest::newRow("stray bytes before a progressive scan")
            << withStrayBytes(progressive, jpegMarkers(progressive, 0xDA)[2], 16) << QByteArray()
            << Failure(LoadError::Corrupt);
        // Every code all ones, which no Huffman table assigns: libjpeg-turbo's fast path would
        // decode them silently as zeros.
        QTest::newRow("bad Huffman codes, colour")
            << withBadHuffmanCodes(jpeg) << QByteArray() << Failure(LoadError::Corrupt);
        QTest::newRow("bad Huffman codes, grey")
            << withBadHuffmanCodes(jpegOf(patternPicture(200, 150), {.grey = true})) << QByteArray()
            << Failure(LoadError::Corrupt);
        QTest::newRow("16383 x 16383 declared over a few bytes")
            << withJpegSize(jpeg, 16383, 16383) << QByteArray() << Failure(LoadError::Corrupt);
        QTest::newRow("40000 x 20000 declared")
            << withJpegSize(jpeg, 40000, 20000) << QByteArray() << tooLargePicture(40000, 20000);
        QTest::newRow("a scan repeated past the limit")
            << jpegWithRepeatedScan(picture, 120) << QByteArray() << Failure(LoadError::TooManyScans);
    }
    void jpegWarningsByMeaning() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, plain);
        QFETCH(Failure, reason);
        QTest::failOnWarning(QRegularExpression(".*"));
        const Result<QImage> loaded = loadBytes(bytes);
        if (plain.isEmpty()) {
            QVERIFY2(!loaded.ok(), "damaged data was accepted");
            QVERIFY2(isReason(loaded.error, reason),
                     qPrintable(describe(loaded.error)));
        } else {
            QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
            QCOMPARE_PICTURES(loaded.value, qtDecoded(plain));
        }
    }
    // A scan repeated just up to the limit still loads: the limit is not below real files.
    void jpegScansUpToTheLimitLoad() {
        const QImage picture = patternPicture(40, 24);
        const Result<QImage> loaded = loadBytes(jpegWithRepeatedScan(picture, kMaxJpegScans - 4));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.size(), picture.size());
    }

    // Greyscale and Adobe CMYK come out as RGB, as Qt's own JPEG reader makes them.
    void jpegColourSpaces_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QImage picture = patternPicture(33, 21);
        QTest::newRow("greyscale") << jpegOf(picture, {.grey = true});
        QTest::newRow("cmyk") << jpegOf(picture, {.cmyk = true});
        QTest::newRow("progressive cmyk") << jpegOf(picture, {.progressive = true, .cmyk = true});
    }
    void jpegColourSpaces() {
        QFETCH(QByteArray, bytes);
        const Result<QImage> loaded = loadBytes(bytes);
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE_PICTURES(loaded.value, qtDecoded(bytes));
    }

    // Every EXIF orientation turns the picture as Qt's reader turns it.
    void everyExifOrientation_data() {
        QTest::addColumn<int>("transformation");
        for (int t = 0; t < 8; ++t) QTest::addRow("transformation %d", t) << t;
    }
    void everyExifOrientation() {
        QFETCH(int, transformation);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setTransformation(QImageIOHandler::Transformations(transformation));
        QVERIFY(writer.write(patternPicture(24, 16)));
        const Result<QImage> loaded = loadBytes(bytes);
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE_PICTURES(loaded.value, qtDecoded(bytes, true));
    }

    // libpng's warnings lose no data: such files load with the plain file's pixels. Its errors
    // refuse, and a file cut short says so.
    void pngByMeaning_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<Failure>("reason");
        const QByteArray png = encoded(patternPicture(50, 40), "png");
        const QByteArray srgb = pngChunk("sRGB", QByteArray(1, '\0'));
        QByteArray badText = pngChunk("tEXt", QByteArray("Comment\0hello", 13));
        badText[badText.size() - 1] = char(badText[badText.size() - 1] ^ 0x55);
        const QByteArray greyProfile =
            pngChunk("iCCP", QByteArray("grey\0\0", 6) + zlibOf(iccProfile("GRAY")));
        const qsizetype idat = pngChunkAt(png, "IDAT");
        const int idatLength = quint8(png[idat + 2]) << 8 | quint8(png[idat + 3]);
        QByteArray trailing = png;  // bytes after the zlib stream, inside the data chunk
        trailing.remove(idat, 12 + idatLength);
        trailing.insert(idat, pngChunk("IDAT", png.mid(idat + 8, idatLength) + "extra"));
        QByteArray badAdler = png;  // the zlib stream's own checksum wrong, the chunk's right
        badAdler.remove(idat, 12 + idatLength);
        QByteArray stream = png.mid(idat + 8, idatLength);
        stream[stream.size() - 1] = char(stream[stream.size() - 1] ^ 0x01);
        badAdler.insert(idat, pngChunk("IDAT", stream));
        QByteArray badAdlerApart = png;  // the same, the checksum in a data chunk of its own
        badAdlerApart.remove(idat, 12 + idatLength);
        badAdlerApart.insert(idat, pngChunk("IDAT", stream.left(stream.size() - 4)) +
                                       pngChunk("IDAT", stream.right(4)));
        QByteArray badDataCrc = png;
        badDataCrc[idat + 8 + idatLength] = char(badDataCrc[idat + 8 + idatLength] ^ 0x01);
        QByteArray huge = png;  // 16383 x 16383 declared over a 50 x 40 picture's data
        huge.replace(8, 25,
                     pngChunk("IHDR", QByteArray("\x00\x00\x3F\xFF\x00\x00\x3F\xFF"
                                                 "\x08\x02\x00\x00\x00",
                                                 13)));

        QTest::newRow("sRGB chunk twice")
            << withChunkAfterHeader(withChunkAfterHeader(png, srgb), srgb) << true << Failure();
        QTest::newRow("text chunk with a bad CRC")
            << withChunkAfterHeader(png, badText) << true << Failure();
        QTest::newRow("grey profile on an RGB picture")
            << withChunkAfterHeader(png, greyProfile) << true << Failure();
        QTest::newRow("bytes after the zlib stream") << trailing << true << Failure();
        QTest::newRow("cut in half") << png.left(png.size() / 2) << false << Failure(LoadError::Incomplete);
        QTest::newRow("end chunk missing") << png.left(png.size() - 12) << false << Failure(LoadError::Incomplete);
        QTest::newRow("data chunk with a bad CRC") << badDataCrc << false << Failure(LoadError::Corrupt);
        QTest::newRow("image data with a wrong zlib checksum")
            << badAdler << false << Failure(LoadError::Corrupt);
        QTest::newRow("wrong zlib checksum in a data chunk of its own")
            << badAdlerApart << false << Failure(LoadError::Corrupt);
        QTest::newRow("16383 x 16383 declared over little data") << huge << false << Failure(LoadError::Incomplete);
    }
    void pngByMeaning() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        QFETCH(Failure, reason);
        QTest::failOnWarning(QRegularExpression(".*"));
        const Result<QImage> loaded = loadBytes(bytes);
        QCOMPARE(loaded.ok(), loads);
        if (loads)
            QCOMPARE_PICTURES(loaded.value, patternPicture(50, 40));
        else
            QVERIFY2(isReason(loaded.error, reason),
                     qPrintable(describe(loaded.error)));
    }

    // Only a true BMP header makes a BMP; anything else after "BM" is not a picture. No size
    // computation overflows, whatever the header holds (the sanitizer build checks).
    void bmpAndGifHeaders_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Failure>("reason");
        QByteArray unknownHeader = bmpHeader(10, 10);
        unknownHeader[14] = char(41);
        QByteArray twoPlanes = bmpHeader(10, 10);
        twoPlanes[26] = char(2);
        QByteArray depth7 = bmpHeader(10, 10);
        depth7[28] = char(7);
        QTest::newRow("a text beginning with BM")
            << QByteArray(
                   "BMW cars are not pictures, and this text is long enough to be read "
                   "as a header by anything that trusts the first two bytes.")
            << Failure(LoadError::UnknownFormat);
        QTest::newRow("a text beginning with GIF87a")
            << QByteArray("GIF87a is the name of a format, and this text says so at length.")
            << Failure(LoadError::UnknownFormat);
        QTest::newRow("unknown header size") << unknownHeader << Failure(LoadError::UnknownFormat);
        QTest::newRow("two planes") << twoPlanes << Failure(LoadError::UnknownFormat);
        QTest::newRow("seven bits a pixel") << depth7 << Failure(LoadError::UnknownFormat);
        QTest::newRow("widest and tallest header")
            << bmpHeader(0x7FFFFFFF, qint32(0x80000000)) << tooLargePicture(2147483647, 2147483648);
        QTest::newRow("65535 x 65535 declared") << bmpHeader(65535, 65535) << tooLargePicture(65535, 65535);
        QTest::newRow("16384 x 16385 declared: beyond the area")
            << bmpHeader(16384, 16385) << tooLargePicture(16384, 16385);
        QTest::newRow("16384 x 16384 declared over no data") << bmpHeader(16384, 16384) << Failure(LoadError::Incomplete);
        QTest::newRow("cut inside the header") << bmpHeader(10, 10).left(30) << Failure(LoadError::Incomplete);
        QTest::newRow("GIF of 16384 x 16385: beyond the area")
            << uniformGif(16384, 16385) << tooLargePicture(16384, 16385);
    }
    void bmpAndGifHeaders() {
        QFETCH(QByteArray, bytes);
        QFETCH(Failure, reason);
        QTest::failOnWarning(QRegularExpression(".*"));
        const Result<QImage> loaded = loadBytes(bytes);
        QVERIFY(!loaded.ok());
        QVERIFY2(isReason(loaded.error, reason),
                 qPrintable(describe(loaded.error)));
    }

    // The five or six bits of a 16-bit BMP's channels span 0 to 255.
    void bmp16BitChannelsSpanTheFullRange_data() {
        QTest::addColumn<bool>("rgb565");
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("5-5-5 white") << false << 0x7FFF << QColor(255, 255, 255);
        QTest::newRow("5-5-5 black") << false << 0x0000 << QColor(0, 0, 0);
        QTest::newRow("5-5-5 red 16 of 31, blue 31")
            << false << (16 << 10 | 31) << QColor(132, 0, 255);
        QTest::newRow("5-6-5 white") << true << 0xFFFF << QColor(255, 255, 255);
        QTest::newRow("5-6-5 green 32 of 63") << true << (32 << 5) << QColor(0, 130, 0);
    }
    void bmp16BitChannelsSpanTheFullRange() {
        QFETCH(bool, rgb565);
        QFETCH(int, value);
        QFETCH(QColor, colour);
        const Result<QImage> loaded =
            loadBytes(bmp16(3, 2, QList<quint16>(6, quint16(value)), rgb565));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.pixelColor(2, 1), colour);
    }

    // Up to 16384 x 16384 dots, the whole square, a GIF loads whole.
    void largestGifLoads() {
        const Result<QImage> loaded = loadBytes(uniformGif(16384, 16384));
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE(loaded.value.size(), QSize(16384, 16384));
        QCOMPARE(loaded.value.pixel(16383, 16383), qRgb(0x20, 0x80, 0xC0));
    }

    // WebP, lossless so that every pixel is known; transparency over black; cut short refused.
    void webp() {
        const QImage picture = patternPicture(37, 29);
        const QByteArray webp = losslessWebP(picture);
        const Result<QImage> loaded = loadBytes(webp);
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        QCOMPARE_PICTURES(loaded.value, picture);

        QImage halfBlue(5, 4, QImage::Format_ARGB32);
        halfBlue.fill(qRgba(0, 0, 200, 51));
        const Result<QImage> alpha = loadBytes(losslessWebP(halfBlue));
        QVERIFY2(alpha.ok(), qPrintable(describe(alpha.error)));
        QCOMPARE(alpha.value.pixel(4, 3), qRgb(0, 0, 40));  // 200 x 51 / 255

        const Result<QImage> animated =
            LoadPicture(QStringLiteral(ORDELUX_FUZZ_CORPUS "/animated.webp"));
        QVERIFY2(animated.ok(), qPrintable(describe(animated.error)));
        QCOMPARE(animated.value.size(), QSize(24, 16));

        const Result<QImage> cut = loadBytes(webp.left(webp.size() * 2 / 3));
        QVERIFY(!cut.ok());
        QVERIFY2(cut.error.is(LoadError::Incomplete), qPrintable(describe(cut.error)));
        QByteArray cutButSized = webp.left(webp.size() * 2 / 3);  // its length fixed to match
        const quint32 riff = quint32(cutButSized.size() - 8);
        for (int i = 0; i < 4; ++i) cutButSized[4 + i] = char((riff >> (8 * i)) & 0xFF);
        const Result<QImage> sized = loadBytes(cutButSized);
        QVERIFY(!sized.ok());
        QVERIFY2(sized.error.is(LoadError::Corrupt), qPrintable(describe(sized.error)));
    }

    // Nothing of libpng, libjpeg or Qt reaches the terminal, whatever the damage.
    void refusalsAreSilent_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray png = encoded(patternPicture(50, 40), "png");
        QByteArray badCrc = png;
        // The chunk's data starts 8 bytes after its length field, so + 9 is the second data byte.
        // One changed bit there no longer fits the chunk's CRC.
        badCrc[pngChunkAt(png, "IDAT") + 9] = char(badCrc[pngChunkAt(png, "IDAT") + 9] ^ 0x10);
        const QByteArray jpeg = jpegOf(patternPicture(50, 40));
        QByteArray corruptJpeg = jpeg;
        // The mask changes with i, so the stretch is no plain run of one value. At i = 90 it gives
        // 0xA5 ^ 0x5A = 0xFF and then 0xFE, so the damage includes something that looks like a
        // marker.
        for (int i = 0; i < 100; ++i) corruptJpeg[jpeg.size() / 2 + i] = char(0xA5 ^ i);
        const QByteArray gif = fileBytes(testData("pattern.gif"));
        QTest::newRow("png cut short") << png.left(png.size() - 30);
        QTest::newRow("png with a bad data checksum") << badCrc;
        QTest::newRow("corrupt jpeg") << corruptJpeg;
        QTest::newRow("jpeg cut short") << jpeg.left(jpeg.size() / 2);
        QTest::newRow("webp cut short") << losslessWebP(patternPicture(30, 30)).left(40);
        QTest::newRow("gif cut short") << gif.left(gif.size() - 3);
        QTest::newRow("gif far past its screen") << fileBytes(
            QStringLiteral(ORDELUX_FUZZ_CRASHES "/gif-frame-far-past-its-screen-8GB.gif"));
    }
    void refusalsAreSilent() {
        QFETCH(QByteArray, bytes);
        TempFolder folder;
        writeBytes(folder.path("picture"), bytes);
        // Standard error goes to a file while the picture loads.
        std::fflush(stderr);
        // C libraries write to the descriptor itself, beneath Qt's message handling, so the
        // descriptor is redirected and a duplicate kept to bring it back.
        const int saved = dup(STDERR_FILENO);
        const QByteArray log = QFile::encodeName(folder.path("stderr.txt"));
        const int sink = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(saved >= 0 && sink >= 0);
        // Between this line and the second dup2 there must be no QVERIFY or QCOMPARE: they return
        // on failure, and standard error would then stay in the file for the rest of the run. The
        // verdicts follow after it is restored.
        dup2(sink, STDERR_FILENO);
        const Result<QImage> loaded = LoadPicture(folder.path("picture"));
        // Whatever is still buffered has to reach the file before the descriptor changes back, or
        // it would escape the check.
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        ::close(saved);
        ::close(sink);
        QVERIFY(!loaded.ok());
        QCOMPARE(fileBytes(folder.path("stderr.txt")), QByteArray());
    }

    // A decoder held to a ceiling refuses for want of memory what would take more, before it
    // takes it, and loads what its header's estimate covers: the estimate is the ceiling.
    void decodingHeldToItsCeiling_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<qint64>("tooLittle");
        const QByteArray gif = uniformGif(300, 200);
        QTest::newRow("gif screen") << gif << 1 << qint64(300 * 200 * 4 - 1);
        QTest::newRow("gif frame past its screen")
            << gifFrameOnScreen(QSize(24, 16), QRect(100, 50, 40, 8)) << 1 << qint64(140 * 58 * 3);
        const QImage picture = patternPicture(512, 384);
        // Baseline: the picture alone, and its turned copy after it.
        QTest::newRow("baseline jpeg") << jpegOf(picture) << 1 << qint64(512 * 384 * 4 - 1);
        QTest::newRow("baseline jpeg, turned")
            << withExifOrientation(jpegOf(picture), 6) << 1 << qint64(512 * 384 * 8 - 1);
        // Several scans keep every coefficient (six bytes a pixel at 4:4:4) while the picture
        // is decoded: the picture and its copy alone (the estimate before) are too little.
        const QByteArray progressive =
            jpegOf(picture, {.progressive = true, .lumaAcross = 1, .lumaDown = 1});
        QTest::newRow("progressive jpeg") << progressive << 1 << qint64(512 * 384 * 8);
        // Shrunk, the coefficients are still the whole picture's.
        QTest::newRow("progressive jpeg at 1/8") << progressive << 8 << qint64(64 * 48 * 8);
        QTest::newRow("jpeg of one component a scan")
            << jpegOf(picture, {.progressive = false, .lumaAcross = 1, .lumaDown = 1})
            << 1 << qint64(512 * 384 * 4 - 1);
        // The other formats: a byte short of what their decoders take for the picture, the
        // samples they hold beside it and the buffers they decode into.
        const auto corpus = [](const char* name) {
            return fileBytes(QStringLiteral(ORDELUX_FUZZ_CORPUS "/") + QLatin1String(name));
        };
        const auto under = [](const QByteArray& bytes, qint64 perPixel, qint64 beside = 0) {
            const QSize size = pictureHeaderOf(bytes).size;
            return qint64(size.width()) * size.height() * perPixel + beside - 1;
        };
        const QByteArray png = encoded(picture, "png");
        QTest::newRow("png") << png << 1 << under(png, 4);
        // 16-bit samples with a profile stay 16-bit until they are converted into the picture.
        QTest::newRow("png, 16-bit with a profile")
            << corpus("icc16.png") << 1 << under(corpus("icc16.png"), 8 + 4);
        const QByteArray webp = losslessWebP(picture);
        QTest::newRow("webp") << webp << 1 << under(webp, 4);
        QTest::newRow("animated webp: the canvas")
            << corpus("animated.webp") << 1 << under(corpus("animated.webp"), 4);
        // One tile of RGB over the page, its band of rows, a row, and the row's conversion.
        const QByteArray tiff = tiledTiffOf(QSize(512, 384), QSize(512, 384), 512 * 384 * 3);
        QTest::newRow("tiff") << tiff << 1 << under(tiff, 4 + 3 + 3, 512 * 3 + 512 * 3 * 2);
        QTest::newRow("tiff, turned by its tag")
            << corpus("alpha-turned.tif") << 1 << under(corpus("alpha-turned.tif"), 8);
        // libheif's interleaved samples beside the picture; deeper ones widened to 16-bit words.
        QTest::newRow("heic") << corpus("small.heic") << 1 << under(corpus("small.heic"), 3 + 4);
        QTest::newRow("heic, 10-bit")
            << corpus("deep.heic") << 1 << under(corpus("deep.heic"), 6 + 4 + 8);
        QTest::newRow("jxl") << corpus("lossy.jxl") << 1 << under(corpus("lossy.jxl"), 4);
        QTest::newRow("jxl, 16-bit")
            << corpus("lossless16.jxl") << 1 << under(corpus("lossless16.jxl"), 8 + 4);
    }
    void decodingHeldToItsCeiling() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, denominator);
        QFETCH(qint64, tooLittle);
        PictureLoadOptions options;
        options.scaleDenominator = denominator;
        options.memoryCeiling = tooLittle;
        const Result<QImage> refused = decodePicture(bytes, options);
        QVERIFY2(refused.error.is(LoadError::OutOfMemory), qPrintable(describe(refused.error)));
        QVERIFY(refused.error.width > 0 && refused.error.height > 0);
        options.memoryCeiling = pictureLoadBytes(pictureHeaderOf(bytes), denominator);
        QVERIFY(options.memoryCeiling > tooLittle);
        const Result<QImage> loaded = decodePicture(bytes, options);
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));
        PictureLoadOptions free;
        free.scaleDenominator = denominator;
        QCOMPARE(loaded.value.size(), decodePicture(bytes, free).value.size());
    }

    // A TIFF whose tile is far larger than its page (a 429-byte file declaring a 16 x 16 page
    // in one tile of 16 x 2^28 pixels asked for 13 GB) is refused for want of memory before
    // the tile's buffer is taken, with or without a ceiling; a real tile larger than its page
    // loads, its buffer weighed by the header.
    void tiffTileFarLargerThanItsPage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("page");
        QTest::newRow("reproducer")
            << fileBytes(QStringLiteral(ORDELUX_FUZZ_CRASHES
                                        "/tiff-16x268435456-tile-over-a-16x16-page-13GB.tif"))
            << QSize(16, 16);
        QTest::newRow("a 2^28 x 16 tile")
            << tiledTiffOf(QSize(16, 16), QSize(1 << 28, 16), 4096) << QSize(16, 16);
        QTest::newRow("a 16384 x 32768 tile over 16 x 16")
            << tiledTiffOf(QSize(16, 16), QSize(16384, 32768), 4096) << QSize(16, 16);
    }
    void tiffTileFarLargerThanItsPage() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, page);
        QVERIFY(!bytes.isEmpty());
        const Result<QImage> plain = decodePicture(bytes, {});
        QVERIFY2(plain.error.is(LoadError::OutOfMemory), qPrintable(describe(plain.error)));
        QCOMPARE(QSize(int(plain.error.width), int(plain.error.height)), page);
        PictureLoadOptions admitted;
        admitted.admittedSize = page;
        QVERIFY(decodePicture(bytes, admitted).error.is(LoadError::OutOfMemory));
    }
    void tiffTileLargerThanItsPageLoads() {
        const QByteArray bytes = tiledTiffOf(QSize(10, 10), QSize(256, 256), 256 * 256 * 3);
        const PictureHeader header = pictureHeaderOf(bytes);
        QCOMPARE(header.size, QSize(10, 10));
        QVERIFY(pictureLoadBytes(header) >= 256 * 256 * 3);
        const Result<QImage> plain = decodePicture(bytes, {});
        QVERIFY2(plain.ok(), qPrintable(describe(plain.error)));
        QCOMPARE(plain.value.size(), QSize(10, 10));
        QCOMPARE(plain.value.pixel(9, 9), qRgb(0, 0, 0));
        PictureLoadOptions admitted;
        admitted.admittedSize = header.size;
        QVERIFY2(decodePicture(bytes, admitted).ok(), qPrintable(describe(plain.error)));
    }

    // Admitted at a size, a load is held to it: the file's own header declaring more (changed
    // since it was weighed) is refused before any decoding; an unknown size admits nothing.
    void admittedSizeHoldsTheLoad() {
        const QByteArray gif = uniformGif(300, 200);
        PictureLoadOptions options;
        options.admittedSize = QSize(300, 200);
        QVERIFY(decodePicture(gif, options).ok());
        options.admittedSize = QSize(300, 199);
        const Result<QImage> larger = decodePicture(gif, options);
        QVERIFY(larger.error.is(LoadError::OutOfMemory));
        QCOMPARE(QSize(int(larger.error.width), int(larger.error.height)), QSize(300, 200));
        options.admittedSize = QSize();
        QVERIFY(decodePicture(gif, options).error.is(LoadError::OutOfMemory));
    }

    // Short of memory, the picture is refused with the memory reason, never returned empty.
    void shortOfMemoryIsSaid() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves far more address space than any limit allows");
#else
        TempFolder folder;
        const QString path = folder.path("big.jpg");
        writeBytes(path, jpegOf(solidPicture(12000, 12000, Qt::darkGreen)));
        const pid_t child = fork();
        if (child == 0) {
            // Room for the program as it runs now and a little more, not for 550 MB of pixels.
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            QFile status("/proc/self/status");
            status.open(QIODevice::ReadOnly);
            const QByteArray text = status.readAll();
            const qsizetype at = text.indexOf("VmSize:");
            const qint64 sizeKb = text.mid(at + 7, text.indexOf('\n', at) - at - 7)
                                      .trimmed()
                                      .split(' ')
                                      .first()
                                      .toLongLong();
            limit.rlim_cur = rlim_t(sizeKb + 200 * 1024) * 1024;
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(97);
            const Result<QImage> loaded = LoadPicture(path);
            if (!loaded.error.is(LoadError::OutOfMemory))
                _exit(1);
            // A header declaring a 1 GB picture over a few bytes costs nothing before its
            // data runs out: the reason is the data's, not the memory's.
            const Result<QImage> declared =
                loadBytes(withJpegSize(jpegOf(patternPicture(64, 48)), 16383, 16383));
            _exit(declared.error.is(LoadError::Corrupt) ? 0 : 2);
        }
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
#endif
    }

    // Short of memory before the size is known, the reason names no size of its own making.
    void memoryReasonWithoutASize() {
        QCOMPARE(reason::outOfMemory(QSize()), reason::kOutOfMemoryForFile);
        QCOMPARE(reason::outOfMemory(QSize(0, 0)), reason::kOutOfMemoryForFile);
        const Failure sized = reason::outOfMemory(QSize(640, 480));
        QVERIFY(sized.is(LoadError::OutOfMemory));
        QCOMPARE(QSize(sized.width, sized.height), QSize(640, 480));
    }

    // A large picture refused after its first rows gives its memory back without mapping the
    // rest of it: a JPEG declaring 12000 x 12000 (576 MB) whose data ends after 64 rows.
    void pictureRefusedEarlyTakesLittleMemory() {
        // The strip is built before the peak is reset, so the memory it holds already counts in
        // the baseline. The 64 real rows take about 3 MB when decoded, against 576 MB for the
        // declared picture.
        const QByteArray strip = withJpegSize(jpegOf(patternPicture(12000, 64)), 12000, 12000);
        if (!resetPeak()) QSKIP("the peak of the resident memory cannot be reset here");
        // Right after the reset the peak equals the present resident size, so the later difference
        // is what the decoding added at its highest point.
        const qint64 before = peakKb();
        const Result<QImage> loaded = decodePicture(strip);
        const qint64 grownKb = peakKb() - before;
        QVERIFY(!loaded.ok());
        // The bound is half of the full picture, 288 MB. That leaves ample room for the decoder's
        // own needs and still fails if the whole picture was touched.
        QVERIFY2(grownKb < 576 * 1024 / 2, qPrintable(QStringLiteral("%1 MB").arg(grownKb / 1024)));
    }

    // HEIF grids whose own description claims a larger picture than the file declares (found
    // by fuzzing: one took 23 GB) are refused as damaged before their memory is taken.
    void heifGridLargerThanDeclaredIsRefused_data() {
        QTest::addColumn<QString>("path");
        const QDir crashes(QStringLiteral(ORDELUX_FUZZ_CRASHES));
        const QStringList found =
            crashes.entryList({QStringLiteral("heif-grid-larger-than-its-ispe-*")}, QDir::Files);
        QVERIFY(!found.isEmpty());
        for (const QString& name : found) QTest::newRow(qPrintable(name)) << crashes.filePath(name);
    }
    void heifGridLargerThanDeclaredIsRefused() {
        QFETCH(QString, path);
        if (!resetPeak()) QSKIP("the peak of the resident memory cannot be reset here");
        const qint64 before = peakKb();
        const Result<QImage> loaded = LoadPicture(path);
        const qint64 grownKb = peakKb() - before;
        QVERIFY(!loaded.ok());
        QVERIFY2(loaded.error.is(LoadError::Corrupt), qPrintable(describe(loaded.error)));
        QVERIFY2(grownKb < 64 * 1024, qPrintable(QStringLiteral("%1 MB").arg(grownKb / 1024)));
    }

    void brokenFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Failure>("reason");
        const QByteArray jpeg = encoded(patternPicture(120, 90), "jpeg");
        const QByteArray bmp = encoded(patternPicture(50, 40), "bmp");
        const QByteArray png = encoded(patternPicture(50, 40), "png");
        const QByteArray gif = fileBytes(testData("pattern.gif"));
        QByteArray corruptJpeg = jpeg;
        for (int i = 0; i < 200; ++i) corruptJpeg[jpeg.size() / 2 + i] = char(0xA5 ^ i);
        QByteArray random(4096, '\0');
        for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919 + 13) % 251);
        QByteArray ppm = encoded(patternPicture(8, 8), "ppm");

        QTest::newRow("zero bytes") << QByteArray() << Failure(LoadError::Empty);
        QTest::newRow("random bytes") << random << Failure(LoadError::UnknownFormat);
        QTest::newRow("another format under a picture's name") << ppm << Failure(LoadError::UnknownFormat);
        QTest::newRow("truncated jpeg") << jpeg.left(jpeg.size() / 2) << Failure(LoadError::Incomplete);
        QTest::newRow("corrupt jpeg") << corruptJpeg << Failure();
        QTest::newRow("jpeg header only") << jpeg.left(20) << Failure();
        QTest::newRow("truncated bmp") << bmp.left(bmp.size() - 10) << Failure(LoadError::Incomplete);
        QTest::newRow("truncated png") << png.left(png.size() / 2) << Failure(LoadError::Incomplete);
        QTest::newRow("truncated gif") << gif.left(gif.size() - 3) << Failure(LoadError::Incomplete);
        QTest::newRow("bmp declaring 20000 x 20000") << bmpHeader(20000, 20000) << tooLargePicture(20000, 20000);
    }
    void brokenFilesAreRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(Failure, reason);
        TempFolder folder;
        writeBytes(folder.path("broken.jpg"), bytes);
        const Result<QImage> loaded = LoadPicture(folder.path("broken.jpg"));
        QVERIFY(!loaded.ok());
        QVERIFY2(isReason(loaded.error, reason),
                 qPrintable(describe(loaded.error)));
    }

    void unusablePaths() {
        TempFolder folder;
        QVERIFY(QDir(folder.root()).mkdir("folder.jpg"));
        QVERIFY(QFile::link(folder.path("nowhere.jpg"), folder.path("dangling.jpg")));
        QCOMPARE(examinePath(folder.path("folder.jpg")), PathKind::Directory);
        QCOMPARE(examinePath(folder.path("dangling.jpg")), PathKind::DanglingLink);
        QCOMPARE(examinePath(folder.path("nowhere.jpg")), PathKind::Missing);
        QVERIFY(
            LoadPicture(folder.path("folder.jpg")).error.is(LoadError::Directory));
        QVERIFY(
            LoadPicture(folder.path("dangling.jpg")).error.is(LoadError::DanglingLink));
        QCOMPARE(examinePath("/dev/null"), PathKind::Other);
        QVERIFY(!LoadPicture("/dev/null").ok());
    }
    // Missing, too long and unreachable are three reasons, not one "no such file".
    void pathsThatLeadNowhere_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("reason");
        QTest::newRow("missing") << "missing" << int(PathKind::Missing) << int(LoadError::Missing);
        QTest::newRow("a name longer than the system allows")
            << "long name" << int(PathKind::TooLong) << int(LoadError::PathTooLong);
        QTest::newRow("a path longer than the system allows")
            << "long path" << int(PathKind::TooLong) << int(LoadError::PathTooLong);
        QTest::newRow("a file on the way")
            << "file on the way" << int(PathKind::Unreachable) << int(LoadError::Unreachable);
        QTest::newRow("a folder on the way that cannot be entered")
            << "closed folder" << int(PathKind::Unreachable) << int(LoadError::Unreachable);
    }
    void pathsThatLeadNowhere() {
        QFETCH(QString, setup);
        QFETCH(int, kind);
        QFETCH(int, reason);
        TempFolder folder;
        QString path = folder.path("nowhere.bmp");
        if (setup == "long name") {
            path = folder.path(QString(300, QLatin1Char('n')) + ".bmp");
        } else if (setup == "long path") {
            path = folder.root() + QString("/x").repeated(2100) + ".bmp";
        } else if (setup == "file on the way") {
            writeBytes(folder.path("plain"), "text");
            path = folder.path("plain/p.bmp");
        } else if (setup == "closed folder") {
            QVERIFY(QDir(folder.root()).mkdir("closed"));
            path = folder.path("closed/p.bmp");
            writeBytes(path, encoded(patternPicture(3, 3), "bmp"));
            QVERIFY(QFile::setPermissions(folder.path("closed"), QFile::ReadOwner));
            expectRefusedForOthers(folder, [&] {
                return examinePath(path) == PathKind(kind) &&
                               LoadPicture(path).error.is(LoadError(reason))
                           ? 0
                           : 1;
            });
            QVERIFY(QFile::setPermissions(folder.path("closed"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            return;
        }
        QCOMPARE(examinePath(path), PathKind(kind));
        QVERIFY(LoadPicture(path).error.is(LoadError(reason)));
    }

    // A name is bytes: one that is no UTF-8 comes back byte for byte, loads, and shows its odd
    // bytes as \xHH.
    void namesAreBytes_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        // The byte 0xFF occurs nowhere in valid UTF-8. In the next row, E3 81 are the first two
        // bytes of a sequence of three.
        QTest::newRow("a byte of Latin-1") << QByteArray("bad\xff.bmp") << "bad\\xff.bmp";
        QTest::newRow("a cut UTF-8 sequence")
            << QByteArray("cut\xe3\x81.bmp") << "cut\\xe3\\x81.bmp";
        // C0 AF is a forbidden two-byte spelling of 0x2F, the slash. A lenient decoder would turn
        // it into a path separator and look for a different file.
        QTest::newRow("an overlong slash")
            << QByteArray("over\xc0\xaf.bmp") << "over\\xc0\\xaf.bmp";
        QTest::newRow("UTF-8 as it should be")
            << QStringLiteral("日本語.bmp").toUtf8() << QStringLiteral("日本語.bmp");
    }
    void namesAreBytes() {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        TempFolder folder;
        // The path is put together as bytes, since going through a QString could already alter the
        // name under test. The guard below is declared after the folder, so it removes the file
        // before the folder's destructor runs.
        const QByteArray native = QFile::encodeName(folder.root()) + '/' + name;
        // Qt cannot remove names that are no text: removed here.
        const auto remove = qScopeGuard([&native] { ::unlink(native.constData()); });
        const QString path = pathFromNative(native);
        // The round trip must be exact: nativePath has to return the very bytes pathFromNative was
        // given. The shown form need not lead back to the file.
        QCOMPARE(nativePath(path), native);
        QVERIFY(displayedPath(path).endsWith(shown));
        const QImage picture = patternPicture(6, 4);
        const QByteArray bytes = encoded(picture, "bmp");
        // The file is created with the system call, so its name reaches the disk unchanged. O_EXCL
        // makes the call fail if the name already exists.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
        QCOMPARE(examinePath(path), PathKind::File);
        const Result<QImage> loaded = LoadPicture(path);
        QVERIFY(loaded.ok());
        QCOMPARE_PICTURES(loaded.value, picture);
        QCOMPARE(readPictureHeader(path).size, picture.size());
    }

    // A pipe is refused at once, by the loader and the header reader alike: opened without
    // blocking, it is seen to be no file before a byte is read. (A fault hangs here.)
    void aPipeNeverHolds() {
        TempFolder folder;
        const QString pipe = folder.path("pipe.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
        QVERIFY(LoadPicture(pipe).error.is(LoadError::NotOrdinary));
        QCOMPARE(readPictureHeader(pipe).format, PictureFormat::None);
        QCOMPARE(openOrdinaryFile(pipe).fd, -1);
        QCOMPARE(openOrdinaryFile(pipe).kind, PathKind::Other);
    }
    void unreadableFileNamesThePermission() {
        TempFolder folder;
        const QString path = folder.path("secret.bmp");
        writeBytes(path, encoded(patternPicture(5, 5), "bmp"));
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        expectRefusedForOthers(folder, [&path] {
            const Result<QImage> loaded = LoadPicture(path);
            return loaded.error.is(LoadError::NoReadPermission) ? 0 : 1;
        });
    }
};

namespace ordelux::test {
// Hands a new test object to the caller, which owns it and runs it with QTest::qExec.
std::unique_ptr<QObject> makeTestPictureLoader() { return std::make_unique<TestPictureLoader>(); }
}  // namespace ordelux::test

#include "tst_picture_loader.moc"
