// Composing the wallpaper, stretch and its resampler, and the automatic cut.
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>

#include "picture_ops/auto_cut.h"
#include "picture_ops/compose.h"
#include "picture_ops/composition.h"
#include "picture_ops/fit_fill.h"
#include "picture_ops/resample.h"
#include "picture_ops/stretch.h"
#include "test_support.h"

using namespace ordelux;

namespace {

// Records what the scan reports, in order.
class RecordingObserver : public AutoCutObserver {
  public:
    void progressValue(float value) override { values.append(int(value)); }
    void examining(int index) override { examined.append(index); }
    void pump() override { ++pumps; }
    QList<int> values;
    QList<int> examined;
    int pumps = 0;
};

// Lanczos-3 straight from its definition, in double precision and two dimensions at once: the
// weight of input sample x for output position i, widened by the reduction, normalised over the
// samples inside the picture.
double lanczos(double x) {
    if (x == 0) return 1;
    if (std::abs(x) >= 3) return 0;
    return 3 * std::sin(M_PI * x) * std::sin(M_PI * x / 3) / (M_PI * M_PI * x * x);
}
QList<double> weightsFor(int i, int in, int out) {
    const double scale = double(in) / out;
    const double widen = std::max(1.0, scale);
    const double centre = (i + 0.5) * scale;
    QList<double> w;
    double sum = 0;
    for (int x = 0; x < in; ++x) {
        const double d = (x + 0.5 - centre) / widen;
        // Samples whose centre lies within the widened support, as rounding to whole dots does.
        const bool inside =
            x >= std::floor(centre - 3 * widen + 0.5) && x < std::floor(centre + 3 * widen + 0.5);
        w.append(inside ? lanczos(d) : 0.0);
        sum += w.last();
    }
    for (double& v : w) v /= sum;
    return w;
}
QImage referenceResample(const QImage& in, QSize size) {
    QImage out(size, QImage::Format_RGB32);
    for (int j = 0; j < size.height(); ++j) {
        const QList<double> wy = weightsFor(j, in.height(), size.height());
        for (int i = 0; i < size.width(); ++i) {
            const QList<double> wx = weightsFor(i, in.width(), size.width());
            double r = 0, g = 0, b = 0;
            for (int y = 0; y < in.height(); ++y)
                for (int x = 0; x < in.width(); ++x) {
                    const double w = wx[x] * wy[y];
                    const QRgb p = in.pixel(x, y);
                    r += w * qRed(p);
                    g += w * qGreen(p);
                    b += w * qBlue(p);
                }
            const auto level = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
            out.setPixel(i, j, qRgb(level(r), level(g), level(b)));
        }
    }
    return out;
}
// Pixels in a middle range, so that no overshoot of the filter is clipped in either pass.
QImage noisePicture(int width, int height) {
    QRandomGenerator random(width * 1000 + height);
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(
                x, y,
                qRgb(64 + random.bounded(128), 64 + random.bounded(128), 64 + random.bounded(128)));
    return picture;
}

QList<int> range(int from, int to) {
    QList<int> out;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) out.append(i);
    return out;
}

}  // namespace

class TestPictureOps : public QObject {
    Q_OBJECT
  private slots:
    void compose_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("inside") << 30 << 20 << 5 << 3;
        QTest::newRow("larger than the frame") << 90 << 70 << 0 << 0;
        QTest::newRow("negative offsets") << 40 << 30 << -12 << -7;
        QTest::newRow("wholly right") << 10 << 10 << 64 << 0;
        QTest::newRow("wholly above") << 10 << 10 << 0 << -10;
        QTest::newRow("far outside") << 10 << 10 << -2147483647 << 2147483647;
        QTest::newRow("least offsets") << 10 << 10 << int(INT32_MIN) << int(INT32_MIN);
        QTest::newRow("covering, shifted") << 90 << 70 << -12 << -7;
        QTest::newRow("covering, the last dots") << 90 << 70 << -26 << -22;
        QTest::newRow("one dot short on the right") << 90 << 70 << -27 << -22;
        QTest::newRow("one dot short below") << 90 << 70 << -26 << -23;
        QTest::newRow("exactly the frame") << 64 << 48 << 0 << 0;
    }
    // The wallpaper that may share the picture's pixels is the same, dot for dot and in its
    // resolution, and drawing on it never reaches the picture.
    void compose() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, x);
        QFETCH(int, y);
        const QImage picture = patternPicture(width, height);
        const QImage expected = placedOnBlack(picture, 64, 48, x, y);
        const QImage wallpaper = composeWallpaper(picture, 64, 48, x, y);
        QCOMPARE_PICTURES(wallpaper, expected);
        QImage shared = composeWallpaperSharing(picture, 64, 48, x, y);
        QCOMPARE_PICTURES(shared, expected);
        QCOMPARE(shared.dotsPerMeterX(), wallpaper.dotsPerMeterX());
        QCOMPARE(shared.dotsPerMeterY(), wallpaper.dotsPerMeterY());
        shared.fill(Qt::red);
        QCOMPARE_PICTURES(picture, patternPicture(width, height));
    }

    void stretchReducesByAveraging() {
        // Alternating black and white columns average to grey when halved; the three columns
        // at each end, where the filter meets the picture's edge, are left out.
        QImage stripes(64, 2, QImage::Format_RGB32);
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 2; ++y)
                stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        const QImage halved = stretchedPicture(stripes, QSize(32, 2));
        for (int x = 3; x < 29; ++x) QVERIFY(qAbs(qRed(halved.pixel(x, 0)) - 127.5) <= 1);
    }

    void resamplerAgainstItsDefinition_data() {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("reduce by 3 across, 2 down") << QSize(39, 20) << QSize(13, 10);
        QTest::newRow("reduce by an odd ratio") << QSize(37, 29) << QSize(11, 7);
        QTest::newRow("enlarge") << QSize(9, 7) << QSize(31, 20);
        QTest::newRow("reduce across, enlarge down") << QSize(40, 6) << QSize(13, 17);
        QTest::newRow("to one dot") << QSize(7, 5) << QSize(1, 1);
        QTest::newRow("one dot across") << QSize(1, 12) << QSize(5, 5);
    }
    // The vectorised passes, with their rounding between them, stay within one level of the
    // exact result; the filter across gives the same pixels with SSSE3 as with SSE2 alone.
    void resamplerAgainstItsDefinition() {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        const QImage picture = noisePicture(from.width(), from.height());
        const QImage actual = resampled(picture, to);
        QCOMPARE(actual.size(), to);
        QVERIFY(largestDifference(actual, referenceResample(picture, to)) <= 1);
        keepAcrossToSse2(true);
        const QImage sse2 = resampled(picture, to);
        keepAcrossToSse2(false);
        QCOMPARE_PICTURES(sse2, actual);
    }

    void constantStaysConstant_data() {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("reduce") << QSize(1000, 700) << QSize(97, 33);
        QTest::newRow("enlarge") << QSize(5, 3) << QSize(333, 201);
        QTest::newRow("mixed") << QSize(3, 400) << QSize(50, 9);
    }
    void constantStaysConstant() {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        for (const QColor colour : {QColor(0, 0, 0), QColor(255, 255, 255), QColor(13, 200, 77)})
            QCOMPARE_PICTURES(resampled(solidPicture(from.width(), from.height(), colour), to),
                              solidPicture(to.width(), to.height(), colour));
    }

    void stepEdgeKeepsItsPlace_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("halved") << 40 << 20;
        QTest::newRow("reduced by 3.7") << 74 << 20;
        QTest::newRow("doubled") << 40 << 80;
        QTest::newRow("enlarged by 2.35") << 40 << 94;
    }
    // Black on the left half, white on the right: the filter is symmetric, so the result is
    // mirror-symmetric (one side the complement of the other) and crosses mid-grey exactly at
    // the middle, in both directions.
    void stepEdgeKeepsItsPlace() {
        QFETCH(int, from);
        QFETCH(int, to);
        QImage step = solidPicture(from, 3, Qt::black);
        QPainter(&step).fillRect(from / 2, 0, from - from / 2, 3, Qt::white);
        const QImage across = resampled(step, QSize(to, 3));
        const QImage down = resampled(step.transformed(QTransform().rotate(90)), QSize(3, to));
        for (int x = 0; x < to; ++x) {
            const int level = qRed(across.pixel(x, 1));
            QVERIFY2(std::abs(level + qRed(across.pixel(to - 1 - x, 1)) - 255) <= 1,
                     qPrintable(QString::number(x)));
            QCOMPARE(qGreen(down.pixel(1, x)), qGreen(across.pixel(x, 1)));
            if (x < to / 2)
                QVERIFY(level < 128);
            else
                QVERIFY(level >= 128);
        }
        QCOMPARE(qRed(across.pixel(0, 0)), 0);
        QCOMPARE(qRed(across.pixel(to - 1, 0)), 255);
    }

    void sameSizeIsTheSamePicture() {
        const QImage picture = patternPicture(37, 23);
        QCOMPARE_PICTURES(resampled(picture, picture.size()), picture);
        // An axis of unchanged length is not filtered: columns of their own colours, enlarged
        // down only, keep their colours exactly, unmixed with their neighbours.
        QImage columns(37, 5, QImage::Format_RGB32);
        for (int x = 0; x < 37; ++x)
            for (int y = 0; y < 5; ++y)
                columns.setPixel(x, y, qRgb(x * 7, 255 - x * 5, x % 2 * 200));
        const QImage taller = resampled(columns, QSize(37, 40));
        QCOMPARE_PICTURES(taller, columns.scaled(37, 40));  // each column one colour
    }
    void tolerance_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<float>("tolerance");
        QTest::newRow("1") << 1 << float(0.6375);
        QTest::newRow("40") << 40 << 25.5f;
        QTest::newRow("400") << 400 << 255.0f;
        QTest::newRow("3") << 3 << float(3 * 0.6375);
    }
    void tolerance() {
        QFETCH(int, value);
        QTEST(autoCutTolerance(value), "tolerance");
    }

    void lineMeasureCountsTheFirstPixelTwice() {
        QImage row = solidPicture(10, 1, Qt::black);
        row.setPixel(0, 0, qRgb(255, 0, 0));
        QCOMPARE(rowMeasure(row, 0, 10).red, 51.0f);
        QImage later = solidPicture(10, 1, Qt::black);
        later.setPixel(4, 0, qRgb(255, 0, 0));
        QCOMPARE(rowMeasure(later, 0, 10).red, 25.5f);

        QImage column = solidPicture(1, 10, Qt::black);
        column.setPixel(0, 0, qRgb(255, 0, 0));
        QCOMPARE(columnMeasure(column, 0, 11).red, float(510.0 / 11.0));
        QCOMPARE(columnMeasure(column, 0, 10).red, 51.0f);
        QCOMPARE(columnMeasure(column, 0, 10).green, 0.0f);
    }
    void differenceEqualToTheToleranceCounts() {
        QImage red = solidPicture(10, 1, Qt::black);
        red.setPixel(3, 0, qRgb(255, 0, 0));
        const LineMeasure black = rowMeasure(solidPicture(10, 1, Qt::black), 0, 10);
        QVERIFY(linesDiffer(rowMeasure(red, 0, 10), black, 25.5f));
        QVERIFY(!linesDiffer(rowMeasure(red, 0, 10), black, 25.6f));
        QVERIFY(!linesDiffer(black, black, autoCutTolerance(1)));
    }

    // The worked example: 100 x 80, a black border of 10 around white, start-up tolerance.
    void borderedPictureIsCutToItsCentre() {
        const QImage picture = borderedPicture(100, 80, 10, Qt::black, Qt::white);
        RecordingObserver observer;
        const auto edges = scanEdges(picture, autoCutTolerance(40), observer);
        QVERIFY(edges.has_value());
        QCOMPARE(*edges, (CutEdges{10, 69, 10, 89}));
        QCOMPARE(observer.examined, range(0, 10) + range(79, 69) + range(1, 10) + range(99, 89));
        QCOMPARE(observer.values, range(0, 2 * 100 + 2 * 80 - 1));
        QCOMPARE(observer.pumps, 4 + observer.examined.size());
        const QImage cut = cutToEdges(picture, *edges);
        QCOMPARE_PICTURES(cut, solidPicture(80, 60, Qt::white));
        QCOMPARE_PICTURES(cutSharing(picture, *edges), cut);
    }
    // At tolerance 255 a black edge line next to a white one still differs: a white line of n
    // dots measures 255 (n + 1) / n in rows and the right scan, exactly 255 in the left scan.
    void fullToleranceStillFindsWhiteNextToBlack() {
        const float tolerance = autoCutTolerance(400);
        const LineMeasure black = rowMeasure(solidPicture(10, 1, Qt::black), 0, 10);
        const LineMeasure whiteRow = rowMeasure(solidPicture(10, 1, Qt::white), 0, 10);
        QCOMPARE(whiteRow.red, 280.5f);
        QVERIFY(linesDiffer(whiteRow, black, tolerance));
        const QImage whiteColumn = solidPicture(1, 10, Qt::white);
        QCOMPARE(columnMeasure(whiteColumn, 0, 11).blue, 255.0f);
        QVERIFY(linesDiffer(columnMeasure(whiteColumn, 0, 11), black, tolerance));
        QVERIFY(linesDiffer(columnMeasure(whiteColumn, 0, 10), black, tolerance));
    }
    // Large pictures are measured on several threads: the same edges, the same reports, as on
    // one thread.
    void largePictureCutAsOnOneThread_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("tall: column sums in bands of rows") << QSize(3000, 2000);
        QTest::newRow("wide: rows measured ahead") << QSize(8200, 600);
    }
    void largePictureCutAsOnOneThread() {
        QFETCH(QSize, size);
        QImage picture = borderedPicture(size.width(), size.height(), 37, Qt::black, Qt::white);
        QPainter(&picture).fillRect(500, 100, 40, 30, QColor(200, 30, 30));  // inside the cut
        RecordingObserver many;
        const auto edges = scanEdges(picture, autoCutTolerance(40), many, 4);
        RecordingObserver one;
        const auto alone = scanEdges(picture, autoCutTolerance(40), one, 1);
        QVERIFY(edges.has_value());
        QCOMPARE(*edges, (CutEdges{37, size.height() - 38, 37, size.width() - 38}));
        QCOMPARE(*alone, *edges);
        QCOMPARE(many.examined, one.examined);
        QCOMPARE(many.values, one.values);
    }
    void cutWithoutBorderRemovesTheOutermostLines() {
        const QImage picture = patternPicture(40, 30);
        RecordingObserver observer;
        const auto edges = scanEdges(picture, autoCutTolerance(1), observer);
        QVERIFY(edges.has_value());
        QVERIFY(edges->top >= 1 && edges->left >= 1);
        QVERIFY(edges->bottom <= 28 && edges->right <= 38);
    }

    void failedScans_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("lastValue");
        QTest::newRow("one colour fails in scan 1") << solidPicture(20, 10, Qt::green) << 19;
        QTest::newRow("1 dot high") << solidPicture(5, 1, Qt::red) << 4;
        QTest::newRow("1 dot wide") << solidPicture(1, 9, Qt::red) << 0;
        QTest::newRow("1 x 1") << solidPicture(1, 1, Qt::white) << 0;
        QImage twoHigh = solidPicture(6, 2, Qt::black);
        for (int x = 0; x < 6; ++x) twoHigh.setPixel(x, 1, qRgb(255, 255, 255));
        QTest::newRow("2 dots high fails in scan 2") << twoHigh << 2 * 6 - 1;
        QImage twoWide = solidPicture(2, 6, Qt::black);
        for (int y = 0; y < 6; ++y) twoWide.setPixel(1, y, qRgb(255, 255, 255));
        twoWide.setPixel(0, 1, qRgb(255, 255, 255));  // so that scan 1 finds an edge
        QTest::newRow("2 dots wide fails in scan 4") << twoWide << 2 * 2 + 2 * 6 - 1;
    }
    void failedScans() {
        QFETCH(QImage, picture);
        QFETCH(int, lastValue);
        RecordingObserver observer;
        QVERIFY(!scanEdges(picture, autoCutTolerance(40), observer).has_value());
        QCOMPARE(observer.values.last(), lastValue);
    }
    void emptyPictureFailsWithoutReading() {
        RecordingObserver observer;
        QVERIFY(!scanEdges(QImage(), autoCutTolerance(40), observer).has_value());
        QVERIFY(observer.values.isEmpty());
    }
    // Black on the left, white on the right, red top and bottom rows: the left scan stops at
    // column 2 and the right scan at column 1, so the edges cross.
    void crossedEdgesFail() {
        QImage picture = solidPicture(4, 6, Qt::black);
        QPainter painter(&picture);
        painter.fillRect(2, 0, 2, 6, Qt::white);
        painter.fillRect(0, 0, 4, 1, Qt::red);
        painter.fillRect(0, 5, 4, 1, Qt::red);
        painter.end();
        RecordingObserver observer;
        QVERIFY(!scanEdges(picture, autoCutTolerance(40), observer).has_value());
        // All four scans ran: the refusal comes from the crossing, not from a side.
        QCOMPARE(observer.values.last(), 2 * 4 + 2 * 6 - 1);
        QCOMPARE(observer.examined.mid(observer.examined.size() - 3), (QList<int>{3, 2, 1}));
    }

    void scaledSizeLimit_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("the largest picture that loads") << QSize(16384, 16384) << true;
        QTest::newRow("one line more") << QSize(16384, 16385) << false;
        QTest::newRow("a long panorama") << QSize(40000, 1200) << true;
        QTest::newRow("a thin picture filling 1024 wide") << QSize(1024, 2048000) << false;
    }
    void scaledSizeLimit() {
        QFETCH(QSize, size);
        QTEST(scaledSizeAllowed(size), "allowed");
    }

    // A thin picture behind a large frame: only its middle fills the frame, so the backdrop is
    // the middle's colour, darkened, and is made without scaling the whole picture to cover the
    // frame (tens of gigabytes here).
    void blurredBackdropOfAThinPicture() {
        QImage thin = solidPicture(1, 65535, QColor(200, 0, 0));
        QPainter(&thin).fillRect(0, 32000, 1, 1535, QColor(100, 150, 50));
        const QImage backdrop = blurredBackdrop(thin, 4096, 4096);
        QVERIFY(!backdrop.isNull());
        QCOMPARE_PICTURES(backdrop.convertToFormat(QImage::Format_RGB32),
                          solidPicture(4096, 4096, QColor(60, 90, 30)));
    }
};

QTEST_GUILESS_MAIN(TestPictureOps)
#include "tst_picture_ops.moc"
