// A JPEG XL made losslessly from a JPEG (cjxl --lossless_jpeg=1, run at test time) loads as that
// JPEG loads: the same pixels, turn and colours, within the same memory; its reconstruction data
// damaged, it loads the picture or is refused, never worse.
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>
#include <memory>

#include "crafted_pictures.h"
#include "hdr_scene.h"
#include "imageio/picture_loader.h"
#include "imageio/picture_reasons.h"
#include "imageio_fixtures.h"
#include "test_support.h"

using namespace ordelux;

namespace {

// Ramps of every hue under a shade and a grey ramp: chroma that 4:2:0 and the decoders'
// upsampling and IDCT each treat in their own way.
QImage gradientPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    paintHueRamps(painter, width, height * 3 / 4, 150);
    QLinearGradient grey(0, 0, width, 0);
    grey.setColorAt(0, Qt::black);
    grey.setColorAt(1, Qt::white);
    painter.fillRect(0, height * 3 / 4, width, height - height * 3 / 4, grey);
    return picture;
}

// A JPEG marked Adobe RGB by its EXIF alone, as cameras do: ColorSpace "uncalibrated" and the
// interoperability index "R03", in a little-endian TIFF structure after "Exif\0\0".
QByteArray withExifAdobeRgb(const QByteArray& jpeg) {
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const auto entry = [&tiff](quint16 tag, quint16 type, quint32 value) {
        QByteArray e(12, '\0');
        qToLittleEndian<quint16>(tag, e.data());
        qToLittleEndian<quint16>(type, e.data() + 2);
        qToLittleEndian<quint32>(type == 2 ? 4 : 1, e.data() + 4);
        qToLittleEndian<quint32>(value, e.data() + 8);
        tiff += e;
    };
    const auto count = [&tiff](quint16 n) { tiff += char(n), tiff += '\0'; };
    const QByteArray next(4, '\0');
    count(1);
    entry(0x8769, 4, 26);  // the Exif directory, after this one's 18 bytes
    tiff += next;
    count(2);
    entry(0xA001, 3, 0xFFFF);  // ColorSpace: uncalibrated
    entry(0xA005, 4, 56);      // the interoperability directory
    tiff += next;
    count(1);
    entry(0x0001, 2, qFromLittleEndian<quint32>("R03"));  // the four bytes "R03\0", in place
    tiff += next;
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1");
    segment += char((body.size() + 2) >> 8);
    segment += char((body.size() + 2) & 0xFF);
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

// A JPEG with `count` APP9 segments of zeros, each as long as a segment can be.
QByteArray withZeroSegments(const QByteArray& jpeg, int count) {
    QByteArray segments;
    for (int i = 0; i < count; ++i)
        segments += QByteArray("\xFF\xE9\xFF\xFF", 4) + QByteArray(0xFFFF - 2, '\0');
    return jpeg.left(2) + segments + jpeg.mid(2);
}

// The JPEG XL cjxl makes of a JPEG without loss; empty (and the reason in `failed`) when it
// could not.
QByteArray jpegXlOf(const QByteArray& jpeg, QString& failed) {
    TempFolder folder;
    writeBytes(folder.path("a.jpg"), jpeg);
    QProcess cjxl;
    cjxl.setProcessChannelMode(QProcess::MergedChannels);
    cjxl.start("cjxl", {"--lossless_jpeg=1", folder.path("a.jpg"), folder.path("a.jxl")});
    if (!cjxl.waitForFinished(120000) || cjxl.exitStatus() != QProcess::NormalExit ||
        cjxl.exitCode() != 0) {
        failed = QStringLiteral("cjxl failed: ") + QString::fromLocal8Bit(cjxl.readAll());
        return {};
    }
    return fileBytes(folder.path("a.jxl"));
}

// Where a top-level box of a type begins (its size field) and its length; -1 when not there.
std::pair<qsizetype, qsizetype> boxOf(const QByteArray& file, const char* type) {
    qsizetype at = 0;
    while (at + 8 <= file.size()) {
        const qsizetype size = qFromBigEndian<quint32>(file.constData() + at);
        if (file.mid(at + 4, 4) == type) return {at, size};
        if (size < 8) break;  // no file here has boxes of 64-bit sizes or to the end
        at += size;
    }
    return {-1, 0};
}

}  // namespace

class TestJxlFromJpeg : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        if (QStandardPaths::findExecutable("cjxl").isEmpty())
            QSKIP("cjxl (libjxl-tools) is not installed");
    }

    // Pixel for pixel what the JPEG itself loads as, turned and colour-managed alike.
    void loadsAsTheJpegItWasMadeFrom_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<bool>("turned");
        const QImage picture = gradientPicture(301, 203);  // partial blocks at both edges
        QTest::newRow("4:2:0") << jpegOf(picture) << false;
        QTest::newRow("4:4:4") << jpegOf(picture, {.lumaAcross = 1, .lumaDown = 1}) << false;
        // Sharp detail that libjxl's own decode renders tens of levels from libjpeg's.
        QTest::newRow("4:4:4, sharp pattern")
            << jpegOf(patternPicture(301, 203), {.lumaAcross = 1, .lumaDown = 1}) << false;
        QTest::newRow("4:2:2") << jpegOf(picture, {.lumaAcross = 2, .lumaDown = 1}) << false;
        QTest::newRow("progressive") << jpegOf(picture, {.progressive = true}) << false;
        QTest::newRow("restart markers") << jpegOf(picture, {.restartRows = 2}) << false;
        QTest::newRow("grey") << jpegOf(picture, {.grey = true}) << false;
        QTest::newRow("EXIF orientation 6") << withExifOrientation(jpegOf(picture), 6) << true;
        QTest::newRow("EXIF orientation 3") << withExifOrientation(jpegOf(picture), 3) << false;
        QTest::newRow("Adobe RGB profile")
            << withIccProfile(jpegOf(picture),
                              fileBytes("/usr/share/color/icc/colord/AdobeRGB1998.icc"))
            << false;
        QTest::newRow("EXIF's Adobe RGB, no profile") << withExifAdobeRgb(jpegOf(picture)) << false;
        // Far smaller as JPEG XL than as JPEG (60 times for a wallpaper of one colour).
        QTest::newRow("one colour, large")
            << jpegOf(solidPicture(2400, 1600, QColor(40, 90, 160))) << false;
    }
    void loadsAsTheJpegItWasMadeFrom() {
        QFETCH(QByteArray, jpeg);
        QFETCH(bool, turned);
        QString failed;
        const QByteArray jxl = jpegXlOf(jpeg, failed);
        QVERIFY2(!jxl.isEmpty(), qPrintable(failed));
        QVERIFY2(boxOf(jxl, "jbrd").first >= 0, "cjxl kept no reconstruction data");
        int warnings = 0;
        PictureLoadOptions options;
        options.warn = [&warnings](PictureWarning) { ++warnings; };
        const Result<QImage> fromJpeg = decodePicture(jpeg, options);
        QVERIFY2(fromJpeg.ok(), qPrintable(describe(fromJpeg.error)));
        const int jpegWarnings = warnings;
        const Result<QImage> fromJxl = decodePicture(jxl, options);
        QVERIFY2(fromJxl.ok(), qPrintable(describe(fromJxl.error)));
        QCOMPARE(warnings - jpegWarnings, jpegWarnings);
        QCOMPARE(fromJxl.value.height() > fromJxl.value.width(), turned);  // every one is wide
        QCOMPARE_PICTURES(fromJxl.value, fromJpeg.value);
    }

    // Bytes flipped inside the reconstruction data, the codestream whole: the picture loads as
    // the JPEG's, or as the codestream's own pixels (djxl's decode, a few levels from
    // libjpeg's), or is refused as damaged; never anything else.
    void damagedReconstructionDataLoadsOrIsRefused() {
        const QByteArray jpeg = withExifOrientation(jpegOf(gradientPicture(160, 120)), 6);
        QString failed;
        const QByteArray jxl = jpegXlOf(jpeg, failed);
        QVERIFY2(!jxl.isEmpty(), qPrintable(failed));
        const auto [box, length] = boxOf(jxl, "jbrd");
        QVERIFY(box >= 0 && length > 16);
        const Result<QImage> expected = decodePicture(jpeg);
        QVERIFY(expected.ok());
        TempFolder folder;
        writeBytes(folder.path("a.jxl"), jxl);
        QProcess djxl;
        djxl.start("djxl", {folder.path("a.jxl"), folder.path("a.png")});
        QVERIFY(djxl.waitForFinished(120000) && djxl.exitCode() == 0);
        const QImage codestream =
            QImage(folder.path("a.png")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(codestream.size(), expected.value.size());
        int same = 0, close = 0, refused = 0;
        for (qsizetype at = box + 8; at < box + length; ++at) {
            for (const char flip : {'\x01', '\x80', '\xFF'}) {
                QByteArray damaged = jxl;
                damaged[at] = char(damaged[at] ^ flip);
                const Result<QImage> loaded = decodePicture(damaged);
                if (!loaded.ok()) {
                    const bool clean =
                        loaded.error == reason::kCorrupt || loaded.error == reason::kIncomplete;
                    QVERIFY2(clean, qPrintable(QStringLiteral("byte %1: %2")
                                                   .arg(at - box)
                                                   .arg(describe(loaded.error))));
                    ++refused;
                    continue;
                }
                const bool asJpeg = largestDifference(loaded.value, expected.value) == 0;
                const int fromCodestream = largestDifference(loaded.value, codestream);
                QVERIFY2(asJpeg || fromCodestream <= 1,
                         qPrintable(QStringLiteral("byte %1 ^ %2: %3 levels from djxl's")
                                        .arg(at - box)
                                        .arg(int(quint8(flip)))
                                        .arg(fromCodestream)));
                ++(asJpeg ? same : close);
            }
        }
        // Much damage leaves a reconstruction libjxl refuses, or another JPEG: then the
        // codestream's pixels.
        qInfo("as the JPEG %d, the codestream's pixels %d, refused %d", same, close, refused);
        QVERIFY2(
            close > 0,
            qPrintable(
                QStringLiteral("same %1, close %2, refused %3").arg(same).arg(close).arg(refused)));
    }

    // The rebuilt JPEG is held to the load's ceiling, and to what the file's size and its
    // picture's size allow: beyond, refused for want of memory, as the JPEG's own decode is.
    void rebuiltJpegIsHeldToTheMemory() {
        const QImage picture = gradientPicture(256, 192);
        QString failed;
        const QByteArray jxl = jpegXlOf(jpegOf(picture), failed);
        QVERIFY2(!jxl.isEmpty(), qPrintable(failed));
        const qint64 pixels = 256 * 192;
        PictureLoadOptions tight;
        tight.memoryCeiling = pixels * 8 + 100;  // the picture fits, its JPEG does not
        Result<QImage> loaded = decodePicture(jxl, tight);
        QVERIFY(!loaded.ok());
        QVERIFY2(loaded.error.is(LoadError::OutOfMemory), qPrintable(describe(loaded.error)));
        PictureLoadOptions enough;
        enough.memoryCeiling = pixels * 24;  // what the header reader weighs a JPEG XL at
        loaded = decodePicture(jxl, enough);
        QVERIFY2(loaded.ok(), qPrintable(describe(loaded.error)));

        // Megabytes of markers compressed to nothing: past any sane multiple of the file.
        const QByteArray padded = withZeroSegments(jpegOf(gradientPicture(64, 48)), 40);
        QVERIFY(decodePicture(padded).ok());
        const QByteArray small = jpegXlOf(padded, failed);
        QVERIFY2(!small.isEmpty(), qPrintable(failed));
        QVERIFY2(small.size() * 16 + (1 << 20) < padded.size(),
                 qPrintable(QString::number(small.size())));
        loaded = decodePicture(small);
        QVERIFY(!loaded.ok());
        QVERIFY2(loaded.error.is(LoadError::OutOfMemory), qPrintable(describe(loaded.error)));
    }
};

namespace ordelux::test {
std::unique_ptr<QObject> makeTestJxlFromJpeg() { return std::make_unique<TestJxlFromJpeg>(); }
}  // namespace ordelux::test

#include "tst_jxl_from_jpeg.moc"
