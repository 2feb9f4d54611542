// The JPEG writer: byte for byte what Qt's plugin writes, and a refused write a failure.
#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <memory>

#include "core/picture_resolution.h"
#include "imageio/encoders/jpeg_encoder.h"
#include "imageio_fixtures.h"

using namespace ordelux;

namespace {

// What Qt's plugin writes for the picture through QImageWriter, tagged as the writer tags it.
QByteArray writtenByQt(const QImage& picture, const EncodeSettings& settings) {
    QImage tagged = picture;
    if (settings.dotsPerMeter > 0) {
        tagged.setDotsPerMeterX(settings.dotsPerMeter);
        tagged.setDotsPerMeterY(settings.dotsPerMeter);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (settings.quality >= 0) writer.setQuality(settings.quality);
    if (!writer.write(tagged)) return {};
    return bytes;
}

QByteArray writtenByUs(const QImage& picture, const EncodeSettings& settings, Failure* failed) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    *failed = encodeJpeg(picture, buffer, settings);
    return bytes;
}

// The index of the first byte that differs, or -1.
qsizetype firstDifference(const QByteArray& a, const QByteArray& b) {
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? -1 : std::min(a.size(), b.size());
}

}  // namespace

class TestJpegEncoder : public QObject {
    Q_OBJECT
  private slots:
    void sameBytesAsQtPlugin_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("quality");       // -1: none given
        QTest::addColumn<int>("dotsPerMeter");  // the settings'; 0: the picture's own
        QTest::addColumn<QSize>("pictureDpm");  // set on the picture; empty: QImage's default
        QTest::addColumn<QString>("extra");     // what else the picture carries
        const QSize none;
        const int usual = kDotsPerMeter;
        QTest::newRow("1 x 1") << QSize(1, 1) << 90 << usual << none << QString();
        QTest::newRow("17 x 9, no quality given")
            << QSize(17, 9) << -1 << usual << none << QString();
        QTest::newRow("641 x 479, quality 0") << QSize(641, 479) << 0 << usual << none << QString();
        QTest::newRow("641 x 479, quality 100")
            << QSize(641, 479) << 100 << usual << none << QString();
        QTest::newRow("641 x 479, quality 37")
            << QSize(641, 479) << 37 << usual << none << QString();
        QTest::newRow("1920 x 1080, the default 90")
            << QSize(1920, 1080) << 90 << usual << none << QString();
        QTest::newRow("quality past 100") << QSize(40, 30) << 250 << usual << none << QString();
        QTest::newRow("a column 1 wide") << QSize(1, 77) << 90 << usual << none << QString();
        QTest::newRow("a row 1 high") << QSize(93, 1) << 90 << usual << none << QString();
        // The picture's own resolution: dots per inch or per centimetre, whichever is nearer.
        QTest::newRow("the picture's default resolution")
            << QSize(33, 21) << 90 << 0 << none << QString();
        QTest::newRow("the picture's 300 dpi")
            << QSize(33, 21) << 90 << 0 << QSize(11811, 11811) << QString();
        QTest::newRow("the picture's 50 dots per cm")
            << QSize(33, 21) << 90 << 0 << QSize(5000, 5000) << QString();
        QTest::newRow("the picture's own, across and down apart")
            << QSize(33, 21) << 90 << 0 << QSize(2835, 7000) << QString();
        QTest::newRow("the settings' resolution over the picture's")
            << QSize(33, 21) << 90 << usual << QSize(5000, 7000) << QString();
        QTest::newRow("72 dpi given") << QSize(33, 21) << 90 << 2835 << none << QString();
        QTest::newRow("1 dot per metre") << QSize(33, 21) << 90 << 1 << none << QString();
        // Pictures Qt's plugin writes its own way, still its bytes.
        QTest::newRow("with text") << QSize(20, 20) << 90 << usual << none << "text";
        QTest::newRow("with a colour space") << QSize(20, 20) << 90 << usual << none << "colour";
        QTest::newRow("premultiplied, with alpha")
            << QSize(31, 17) << 90 << usual << none << "premultiplied";
        QTest::newRow("grey") << QSize(31, 17) << 90 << usual << none << "grey";
    }
    void sameBytesAsQtPlugin() {
        QFETCH(QSize, size);
        QFETCH(int, quality);
        QFETCH(int, dotsPerMeter);
        QFETCH(QSize, pictureDpm);
        QFETCH(QString, extra);
        QImage picture = rampsAndNoise(size.width(), size.height());
        if (!pictureDpm.isEmpty()) {
            picture.setDotsPerMeterX(pictureDpm.width());
            picture.setDotsPerMeterY(pictureDpm.height());
        }
        if (extra == "text") picture.setText("Title", "壁紙");
        if (extra == "colour") picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        if (extra == "premultiplied") {
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, 3, 0x40102030u);
        }
        if (extra == "grey") picture = picture.convertToFormat(QImage::Format_Grayscale8);
        const EncodeSettings settings{quality, dotsPerMeter};
        const QByteArray expected = writtenByQt(picture, settings);
        QVERIFY(expected.size() > 100);
        Failure failed;
        const QByteArray ours = writtenByUs(picture, settings, &failed);
        QVERIFY2(!failed.failed(), qPrintable(describe(failed)));
        QVERIFY2(ours == expected, qPrintable(QStringLiteral("%1 bytes against %2, apart from %3")
                                                  .arg(ours.size())
                                                  .arg(expected.size())
                                                  .arg(firstDifference(ours, expected))));
    }

    // A device that stops taking bytes anywhere in the file fails the write as refused.
    void aRefusedWriteFails_data() {
        QTest::addColumn<qint64>("limit");  // bytes taken; -1, -2: all but one, half
        QTest::newRow("none") << qint64(0);
        QTest::newRow("in the header") << qint64(100);
        QTest::newRow("halfway") << qint64(-2);
        QTest::newRow("all but the last byte") << qint64(-1);
    }
    void aRefusedWriteFails() {
        QFETCH(qint64, limit);
        const QImage picture = rampsAndNoise(1600, 1200);
        const EncodeSettings settings{90, kDotsPerMeter};
        Failure whole;
        const qint64 bytes = writtenByUs(picture, settings, &whole).size();
        QVERIFY(!whole.failed());
        QVERIFY(bytes > 200 * 1024);  // more than the writer's buffer: refused in the middle
        if (limit == -2) limit = bytes / 2;
        if (limit == -1) limit = bytes - 1;
        FillingDevice device(limit);
        const Failure failed = encodeJpeg(picture, device, settings);
        QVERIFY2(failed.is(SaveError::Io), qPrintable(describe(failed)));
        // Taken up to the limit: the same device with room for it all takes the whole file.
        FillingDevice roomy(bytes);
        QVERIFY(!encodeJpeg(picture, roomy, settings).failed());
    }
};

namespace ordelux::test {
std::unique_ptr<QObject> makeTestJpegEncoder() { return std::make_unique<TestJpegEncoder>(); }
}  // namespace ordelux::test

#include "tst_jpeg_encoder.moc"
