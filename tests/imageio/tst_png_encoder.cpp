// The PNG writer: a standard file that decodes to the same pixels, whatever the bands and threads.
#include <zlib.h>

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "core/picture_resolution.h"
#include "imageio/picture_writer.h"
#include "imageio/encoders/png_encoder.h"
#include "imageio_fixtures.h"
#include "test_support.h"

using namespace ordelux;

namespace {

// Encodes into memory. A failed encode gives an empty array, so callers test isEmpty() before they
// trust the bytes.
QByteArray encodedPng(const QImage& picture, const PngEncoding& encoding) {
    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first so that it outlives the
    // buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!encodePng(picture, buffer, encoding)) return {};
    return bytes;
}

// The data of the IDAT chunks joined: the zlib stream.
QByteArray zlibStreamOf(const QByteArray& png) {
    QByteArray stream;
    // The walk starts after the 8-byte signature. A chunk takes 12 bytes besides its data: length,
    // type and CRC of 4 each. The condition keeps the reads of length and type inside the array.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        // The length is big-endian: 00 00 01 02 gives 258. Each char goes through quint8 first,
        // since a signed char of 0x80 or more would otherwise spread ones over the higher bytes.
        const quint32 length = quint32(quint8(png[at])) << 24 | quint32(quint8(png[at + 1])) << 16 |
                               quint32(quint8(png[at + 2])) << 8 | quint8(png[at + 3]);
        if (png.mid(at + 4, 4) == "IDAT") stream += png.mid(at + 8, length);
        at += 12 + qsizetype(length);
    }
    return stream;
}

}  // namespace

// Qt Test runs the private slots. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row and fetches its values by column name.
class TestPngEncoder : public QObject {
    Q_OBJECT
  private slots:
    void decodesToTheSamePixels_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("bandRows");
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("runsOnly");
        // Both values of runsOnly go through the same seven shapes, 14 rows in all. With the
        // filter byte, a 40-pixel row is 121 bytes, so a 32 KiB window spans about 270 rows; a
        // 12000-pixel row is 36001 bytes and overflows it.
        for (const bool runs : {true, false}) {
            const QString how = runs ? QStringLiteral("runs") : QStringLiteral("matches");
            // Returns an address because a deduced return type would drop the reference, and
            // QTestData cannot be copied.
            const auto row = [&](const char* name) {
                return &QTest::newRow(
                    qPrintable(how + QStringLiteral(", ") + QString::fromLatin1(name)));
            };
            *row("1 x 1") << QSize(1, 1) << 0 << 0 << runs;
            *row("3 x 2, a band a row") << QSize(3, 2) << 1 << 2 << runs;
            *row("640 x 480, one band") << QSize(640, 480) << 480 << 1 << runs;
            *row("640 x 480, 7-row bands, 4 threads") << QSize(640, 480) << 7 << 4 << runs;
            *row("1000 x 700, default bands") << QSize(1000, 700) << 0 << 0 << runs;
            // Rows narrower than the window: a band is primed from many rows before it.
            *row("40 x 3000, a band a row, 8 threads") << QSize(40, 3000) << 1 << 8 << runs;
            *row("12000 x 20, rows wider than the window") << QSize(12000, 20) << 3 << 3 << runs;
        }
    }
    void decodesToTheSamePixels() {
        QFETCH(QSize, size);
        QFETCH(int, bandRows);
        QFETCH(int, threads);
        QFETCH(bool, runsOnly);
        const QImage picture = rampsAndNoise(size.width(), size.height());
        const QByteArray png = encodedPng(picture, {2, bandRows, threads, runsOnly});
        QVERIFY(!png.isEmpty());
        QImage back;
        QVERIFY(back.loadFromData(png, "png"));
        // Qt gives this format for 8-bit colour without alpha, so a file with an alpha channel
        // would fail here.
        QCOMPARE(back.format(), QImage::Format_RGB32);
        QCOMPARE_PICTURES(back, picture);
        // zlib itself takes the joined stream whole: its Adler-32 and its single end are right.
        const QByteArray stream = zlibStreamOf(png);
        // Each row is a filter byte and three bytes a pixel: 3 x 2 gives 2 * (9 + 1) = 20.
        const uLong expected = uLong(size.height()) * (uLong(size.width()) * 3 + 1);
        // With the spare byte, a stream one byte too long still unpacks and shows in the count
        // below; a longer one fails with Z_BUF_ERROR.
        QByteArray raw(qsizetype(expected) + 1, '\0');
        // Holds the capacity going in and the number of bytes unpacked coming out.
        uLongf rawBytes = uLongf(raw.size());
        QCOMPARE(
            uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawBytes,
                       reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size())),
            Z_OK);
        QCOMPARE(rawBytes, expected);
    }

    // The file depends on the picture alone: any machine writes the same bytes.
    void sameFileWhateverTheThreads() {
        const QImage picture = rampsAndNoise(700, 500);
        for (const bool runsOnly : {true, false}) {
            // Bands stay at 9 rows in both encodes, so only the thread count differs. 500 rows
            // make 56 bands, the last of 5 rows, enough to keep six threads sharing work.
            const QByteArray one = encodedPng(picture, {2, 9, 1, runsOnly});
            // Without this check two failed encodes, both empty, would compare equal.
            QVERIFY(!one.isEmpty());
            QCOMPARE(encodedPng(picture, {2, 9, 6, runsOnly}), one);
        }
    }

    // Filtering must pay: a ramp deflates to a fraction of its unfiltered rows.
    void filteredRowsDeflateFarSmaller() {
        QImage picture = rampsAndNoise(800, 600);
        QByteArray unfiltered;
        for (int y = 0; y < picture.height(); ++y) {
            // Filter type 0, which leaves the row as it is. The array thus has the layout of a
            // PNG's raw data, 600 * 2401 bytes.
            unfiltered += '\0';
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                unfiltered += char(qRed(p)), unfiltered += char(qGreen(p)),
                    unfiltered += char(qBlue(p));
            }
        }
        // compressBound gives the worst-case size, so compress2 cannot run out of room.
        QByteArray deflated(qsizetype(compressBound(uLong(unfiltered.size()))), '\0');
        uLongf deflatedBytes = uLongf(deflated.size());
        QCOMPARE(compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflatedBytes,
                           reinterpret_cast<const Bytef*>(unfiltered.constData()),
                           uLong(unfiltered.size()), 2),
                 Z_OK);
        const QByteArray png = encodedPng(picture, {});
        QVERIFY(!png.isEmpty());
        // The file must be under two thirds of the plain stream, its signature and chunk overhead
        // included: against 900000 bytes, under 600000.
        QVERIFY2(png.size() < qsizetype(deflatedBytes) * 2 / 3,
                 qPrintable(QStringLiteral("%1 bytes against %2 unfiltered")
                                .arg(png.size())
                                .arg(deflatedBytes)));
    }

    // Other readers than Qt's: pngcheck's checks of every chunk and ImageMagick's pixels.
    void otherToolsReadTheFile_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("bandRows");
        QTest::newRow("333 x 257, 5-row bands") << QSize(333, 257) << 5;
        QTest::newRow("1920 x 1080, default bands") << QSize(1920, 1080) << 0;
    }
    void otherToolsReadTheFile() {
        QFETCH(QSize, size);
        QFETCH(int, bandRows);
        const QString pngcheck = QStandardPaths::findExecutable(QStringLiteral("pngcheck"));
        const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        // Both tools are needed; if either is absent the row is skipped, not failed, before
        // anything is written.
        if (pngcheck.isEmpty() || convert.isEmpty())
            QSKIP("pngcheck and ImageMagick are installed by scripts/install-deps.sh");
        TempFolder folder;
        const QImage picture = rampsAndNoise(size.width(), size.height());
        const QString path = folder.path(QStringLiteral("w.png"));
        writeBytes(path, encodedPng(picture, {2, bandRows, 4}));

        QProcess check;
        check.start(pngcheck, {QStringLiteral("-v"), path});
        // Also false if the program did not start. The exit code means something only once the
        // process has finished.
        QVERIFY(check.waitForFinished(60000));
        QVERIFY2(check.exitCode() == 0, check.readAll().constData());

        QProcess magick;
        // Asks for headerless RGB on standard output, one byte a channel, so that the size and
        // offsets below can be computed from the picture alone.
        magick.start(convert, {path, QStringLiteral("-depth"), QStringLiteral("8"),
                               QStringLiteral("rgb:-")});
        QVERIFY(magick.waitForFinished(60000));
        QCOMPARE(magick.exitCode(), 0);
        const QByteArray rgb = magick.readAllStandardOutput();
        QCOMPARE(rgb.size(), qsizetype(size.width()) * size.height() * 3);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // Rows follow each other without padding: in a picture 333 wide, pixel (2, 1) is
                // at (333 + 2) * 3 = 1005. Widening y first keeps the product out of int.
                const qsizetype at = (qsizetype(y) * size.width() + x) * 3;
                const QRgb p = picture.pixel(x, y);
                // qRgb sets alpha to 255, so the comparison also expects the drawn pixel to be
                // opaque.
                const QRgb got = qRgb(quint8(rgb[at]), quint8(rgb[at + 1]), quint8(rgb[at + 2]));
                if (got != p)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3 read by ImageMagick, %4 drawn")
                                         .arg(x)
                                         .arg(y)
                                         .arg(got, 8, 16)
                                         .arg(p, 8, 16)));
            }
    }

    // A device that stops taking bytes anywhere in the file fails the write, threads and all.
    void aRefusedWriteFails_data() {
        QTest::addColumn<qint64>("limit");  // bytes taken; -1, -2: all but one or two chunks' worth
        QTest::newRow("in the signature") << qint64(4);
        QTest::newRow("in the first band") << qint64(100);
        QTest::newRow("halfway") << qint64(-2);
        QTest::newRow("at the end") << qint64(-1);
    }
    void aRefusedWriteFails() {
        // QFETCH makes a local copy, so the negative markers can be replaced below once the file's
        // size is known.
        QFETCH(qint64, limit);
        const QImage picture = rampsAndNoise(900, 900);
        const PngEncoding encoding{2, 16, 4};
        // A full encode with the same settings measures the file, so that the limits fall inside
        // it.
        const qint64 whole = encodedPng(picture, encoding).size();
        // Rules out a failed encode, whose size is 0, and keeps the fixed limits of 4 and 100 well
        // short of the end.
        QVERIFY(whole > 1000);
        if (limit == -2) limit = whole / 2;
        if (limit == -1) limit = whole - 1;  // the end chunk cannot be written
        FillingDevice device(limit);
        QVERIFY(!encodePng(picture, device, encoding));
    }

    // Through the writer: a PNG by name, of the picture's pixels and the usual resolution.
    void savePictureWritesPng() {
        TempFolder folder;
        QImage picture = rampsAndNoise(301, 203);
        const QString path = folder.path(QStringLiteral("wallpaper.png"));
        const Status saved = SavePicture(picture, path, "png");
        QVERIFY2(saved.ok(), qPrintable(describe(saved.error)));
        QImage back;
        // Naming the format makes Qt read the bytes as PNG, so a file of another format under this
        // name would fail.
        QVERIFY(back.loadFromData(fileBytes(path), "png"));
        QCOMPARE_PICTURES(back, picture);
        // PNG stores its resolution in whole pixels per metre, so the value comes back without
        // rounding.
        QCOMPARE(back.dotsPerMeterX(), kDotsPerMeter);
        QCOMPARE(back.dotsPerMeterY(), kDotsPerMeter);
    }
};

namespace ordelux::test {
// Hands the test out as a plain QObject, so a caller needs no definition of the class.
std::unique_ptr<QObject> makeTestPngEncoder() { return std::make_unique<TestPngEncoder>(); }
}  // namespace ordelux::test

#include "tst_png_encoder.moc"
