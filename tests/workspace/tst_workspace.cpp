// The number text, the status line and GRF drawn into an off-screen surface.
#include <limits>

#include "test_support.h"
#include "workspace/grf.h"
#include "workspace/loaded_picture.h"
#include "workspace/number_text.h"

using namespace ordelux;

class TestWorkspace : public QObject {
    Q_OBJECT
  private slots:
    void wholeNumberText_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << " 0";
        QTest::newRow("positive") << qint64(800) << " 800";
        QTest::newRow("negative") << qint64(-29) << "-29";
        QTest::newRow("int32 min")
            << qint64(std::numeric_limits<std::int32_t>::min()) << "-2147483648";
        QTest::newRow("int64 min") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
    }
    void wholeNumberText() {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(numberText(std::int64_t(value)), text);
    }

    void fractionText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("quarter") << 0.25 << " .25";
        QTest::newRow("half") << 0.5 << " .5";
        QTest::newRow("one and a quarter") << 1.25 << " 1.25";
        QTest::newRow("whole as double") << 10.0 << " 10";
        QTest::newRow("hundred") << 100.0 << " 100";
        QTest::newRow("negative fraction") << -0.75 << "-.75";
        QTest::newRow("negative with whole part") << -2.5 << "-2.5";
    }
    void fractionText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(numberText(value), text);
    }

    void statusLineOfTheExample() {
        WorkState state;
        state.img_w = 800;
        state.img_h = 600;
        state.pos_x = 0;
        state.pos_y = -29;
        QCOMPARE(statusLine(state), QStringLiteral("サイズ： 800× 600  ADJUST X: 0  Y:-29"));
    }

    void grfPaintsFrameThenPicture_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("indexAfter");
        QTest::newRow("0 black") << 0 << QColor(0, 0, 0) << 0;
        QTest::newRow("1 red") << 1 << QColor(255, 0, 0) << 1;
        QTest::newRow("2 green") << 2 << QColor(0, 255, 0) << 2;
        QTest::newRow("3 blue") << 3 << QColor(0, 0, 255) << 3;
        QTest::newRow("4 magenta") << 4 << QColor(255, 0, 255) << 4;
        QTest::newRow("5 yellow") << 5 << QColor(255, 255, 0) << 5;
        QTest::newRow("6 cyan") << 6 << QColor(0, 255, 255) << 6;
        QTest::newRow("7 white") << 7 << QColor(255, 255, 255) << 7;
        QTest::newRow("8 black") << 8 << QColor(0, 0, 0) << 8;
        QTest::newRow("9 black") << 9 << QColor(0, 0, 0) << 9;
        QTest::newRow("-1 black, reset") << -1 << QColor(0, 0, 0) << 0;
    }
    // The frame in the guide colour where the picture leaves it uncovered, inside it only.
    void grfPaintsFrameThenPicture() {
        QFETCH(int, index);
        QFETCH(QColor, colour);
        QFETCH(int, indexAfter);
        Surface preview(60, 50);
        preview.fillBox(0, 0, 60, 50, qRgb(10, 20, 30));  // an earlier drawing around the frame
        const WorkState state = stateWith(patternPicture(10, 8), 40, 30, 3, 4);
        Module1 module;
        module.frame_color = index;
        const QString status = GRF(state, module, preview);

        QImage expected = solidPicture(60, 50, QColor(10, 20, 30));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) expected.setPixel(x, y, colour.rgb());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) expected.setPixel(3 + x, 4 + y, state.img.pixel(x, y));
        QCOMPARE_PICTURES(preview.backing(), expected);
        QCOMPARE(module.frame_color, indexAfter);
        QCOMPARE(status, statusLine(state));
    }

    // A smaller frame leaves the rest of the old, larger box on the surface.
    void smallerFrameKeepsTheOldBox() {
        Surface preview(50, 40);
        WorkState state;
        state.img = solidPicture(4, 4, Qt::white);
        state.img_w = state.img_h = 4;
        Module1 module;
        module.frame_color = 1;
        state.scr_w = 40;
        state.scr_h = 30;
        GRF(state, module, preview);
        module.frame_color = 2;
        state.scr_w = 20;
        state.scr_h = 10;
        GRF(state, module, preview);
        QCOMPARE(QColor(preview.backing().pixel(10, 5)), QColor(0, 255, 0));
        QCOMPARE(QColor(preview.backing().pixel(30, 20)), QColor(255, 0, 0));
        QCOMPARE(QColor(preview.backing().pixel(45, 35)), QColor(0, 0, 0));
    }

    // Negative offsets and a picture larger than the surface are clipped, not wrapped.
    void grfClipsAtTheSurfaceEdges_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("left and above") << -7 << -5;
        QTest::newRow("beyond the far edges") << 25 << 18;
        QTest::newRow("far outside")
            << std::numeric_limits<int>::min() << std::numeric_limits<int>::max();
    }
    void grfClipsAtTheSurfaceEdges() {
        QFETCH(int, x);
        QFETCH(int, y);
        Surface preview(30, 20);
        const WorkState state = stateWith(patternPicture(12, 9), 30, 20, x, y);
        Module1 module;
        GRF(state, module, preview);
        QCOMPARE_PICTURES(preview.backing(), placedOnBlack(state.img, 30, 20, x, y));
    }

    void revertGoesBackToTheLoadedPicture() {
        const QImage picture = patternPicture(30, 20);
        WorkState state = stateWith(picture, 1024, 768, 0, 0);
        LoadedPicture loaded;
        QVERIFY(!loaded.has());
        loaded.revert(state);  // nothing loaded: nothing changes
        QCOMPARE(state.img_w, 30);
        loaded.remember(state);
        // While the working picture is the loaded one, it is held once.
        QCOMPARE(loaded.picture().cacheKey(), state.img.cacheKey());
        state.img = solidPicture(7, 5, Qt::red);
        state.img_w = 7;
        state.img_h = 5;
        state.pos_x = -40;
        state.pos_y = 13;
        loaded.revert(state);
        QCOMPARE(state.img_w, 30);
        QCOMPARE(state.img_h, 20);
        QCOMPARE(state.pos_x, -40);
        QCOMPARE(state.pos_y, 13);
        QCOMPARE_PICTURES(state.img, picture);
        QCOMPARE(state.img.cacheKey(), loaded.picture().cacheKey());
    }
};

QTEST_GUILESS_MAIN(TestWorkspace)
#include "tst_workspace.moc"
