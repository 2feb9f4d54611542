// The number text, the status line, GRF drawn into an off-screen surface, and the picture
// operations applied to the work state.
#include <limits>

#include "test_support.h"
#include "workspace/grf.h"
#include "workspace/loaded_picture.h"
#include "workspace/number_text.h"
#include "workspace/picture_history.h"
#include "workspace/picture_steps.h"

using namespace ordelux;

// Drives the picture operations on a WorkState without a window and compares pixels, sizes and
// offsets exactly. Qt Test runs each private slot as a test and first calls the slot of the same
// name ending in _data, whose rows the test reads back with QFETCH. A typical test builds a state
// from a generated picture, a frame size and an offset, runs one operation, then checks both the
// fields that must change and those that must stay. The history tests add an order of calls: the
// step is taken before the change and handed to record together with the changed state.
class TestWorkspace : public QObject {
    Q_OBJECT
  private slots:
    // A number that is not negative carries a space where the minus sign would stand, so 800
    // becomes " 800" and zero becomes " 0". The last two rows are the smallest values of their
    // types; the 64-bit one has no positive counterpart, so formatting by negating first would
    // overflow there.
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
        // qint64 is long long, which on some 64-bit platforms is another type than std::int64_t,
        // so the cast fixes the argument type instead of leaving the choice to overload
        // resolution.
        QCOMPARE(numberText(std::int64_t(value)), text);
    }

    // The zero before the point is dropped while the sign column stays: 0.25 gives " .25" and
    // -0.75 gives "-.75". The rows for 10 and 100 make sure that a whole value has no point and
    // keeps its own trailing zeros. All values here are exact in binary, so no rounding enters the
    // expected text.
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

    // No picture is set here: the line is built from img_w and img_h alone. The gaps after the
    // colon and the × are the sign columns of the numbers, which is why -29 follows "Y:" directly.
    void statusLineOfTheExample() {
        WorkState state;
        state.img_w = 800;
        state.img_h = 600;
        state.pos_x = 0;
        state.pos_y = -29;
        QCOMPARE(statusLine(state), QStringLiteral("サイズ： 800× 600  ADJUST X: 0  Y:-29"));
    }

    // Indices 0 to 7 each have a fixed colour. 8 and 9 paint black and keep their value, whereas
    // -1 paints black and is also written back as 0, which the indexAfter column checks.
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
        // The whole surface gets a colour of its own, so that any painting outside the 40 x 30
        // frame shows up in the comparison.
        preview.fillBox(0, 0, 60, 50, qRgb(10, 20, 30));  // an earlier drawing around the frame
        const WorkState state = stateWith(patternPicture(10, 8), 40, 30, 3, 4);
        Module1 module;
        module.frame_color = index;
        // GRF returns the status text and may also change module.frame_color, so the index is
        // compared after this call.
        const QString status = GRF(state, module, preview);

        QImage expected = solidPicture(60, 50, QColor(10, 20, 30));
        // The expected image is built in the drawing order: first the frame, then the picture over
        // it. At offset 3, 4 the 10 x 8 picture covers columns 3 to 12 and rows 4 to 11.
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
        // The point 10, 5 lies in both frames and shows the second colour. 30, 20 lies only in the
        // first, 40 x 30 frame and stays red, and 45, 35 lies in neither, so it keeps the black of
        // a new surface. The 4 x 4 picture reaches none of them.
        QCOMPARE(QColor(preview.backing().pixel(10, 5)), QColor(0, 255, 0));
        QCOMPARE(QColor(preview.backing().pixel(30, 20)), QColor(255, 0, 0));
        QCOMPARE(QColor(preview.backing().pixel(45, 35)), QColor(0, 0, 0));
    }

    // Negative offsets and a picture larger than the surface are clipped, not wrapped.
    void grfClipsAtTheSurfaceEdges_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // A 12 x 9 picture at -7, -5 leaves 5 x 4 dots in the upper left corner; at 25, 18 on the
        // 30 x 20 surface it leaves 5 x 2 in the lower right one. In the last row, adding the
        // picture's height to y would overflow an int, so the clipping must not depend on that
        // sum.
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
        // The frame colour is left at its default, which has to paint black, because the expected
        // image is the picture placed on black.
        Module1 module;
        GRF(state, module, preview);
        QCOMPARE_PICTURES(preview.backing(), placedOnBlack(state.img, 30, 20, x, y));
    }

    // setPicture: the size follows the picture, a null one included; the offset stays.
    void setPictureSetsTheSizeWithThePicture() {
        WorkState state = stateWith(patternPicture(30, 20), 64, 48, -3, 9);
        setPicture(state, solidPicture(7, 5, Qt::red));
        QCOMPARE(QSize(state.img_w, state.img_h), QSize(7, 5));
        QCOMPARE_PICTURES(state.img, solidPicture(7, 5, Qt::red));
        QCOMPARE(QPoint(state.pos_x, state.pos_y), QPoint(-3, 9));
        // A null QImage reports 0 x 0, so the state must not keep the 7 x 5 of the picture before
        // it.
        setPicture(state, QImage());
        QCOMPARE(QSize(state.img_w, state.img_h), QSize(0, 0));
    }

    void stretchFillsTheTarget() {
        // The offset starts away from zero, so the checks on pos_x and pos_y prove that the
        // stretch resets it: the result covers the frame exactly from its corner.
        WorkState state =
            stateWith(borderedPicture(100, 50, 10, Qt::red, Qt::blue), 1024, 768, -30, 40);
        QVERIFY(scaleToTarget(state, Scaling::Stretch).ok());
        QCOMPARE(state.img.size(), QSize(1024, 768));
        QCOMPARE(state.img_w, 1024);
        QCOMPARE(state.img_h, 768);
        QCOMPARE(state.pos_x, 0);
        QCOMPARE(state.pos_y, 0);
        // Scaled by 10.24 across and 15.36 down: the border is about 102 x 154 dots now.
        QCOMPARE(QColor(state.img.pixel(50, 70)), QColor(Qt::red));
        QCOMPARE(QColor(state.img.pixel(512, 384)), QColor(Qt::blue));
        QCOMPARE(QColor(state.img.pixel(1023 - 50, 767 - 70)), QColor(Qt::red));
        // Just past the border on both axes, 130 against about 102 and 200 against about 154, so a
        // border scaled too wide would show red here. The sample points keep clear of the edge
        // between the colours, where smoothing may mix them.
        QCOMPARE(QColor(state.img.pixel(130, 200)), QColor(Qt::blue));
    }
    // With a factor of 1 the pixels must come back unchanged, and again on the second call, so
    // that repeated stretching does not blur the picture.
    void stretchAtTargetSizeIsTheSamePicture() {
        const QImage picture = patternPicture(64, 48);
        WorkState state = stateWith(picture, 64, 48, 0, 0);
        QVERIFY(scaleToTarget(state, Scaling::Stretch).ok());
        QCOMPARE_PICTURES(state.img, picture);
        QVERIFY(scaleToTarget(state, Scaling::Stretch).ok());
        QCOMPARE_PICTURES(state.img, picture);
    }

    // The kept part is the overlap of the placed picture and the frame, moved back by the offset.
    // For 30 x 20 at -10, 40 the columns 10 to 29 and the rows 0 to 7 fall inside 64 x 48, which
    // gives the rectangle 10, 0, 20, 8.
    void crop_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QRect>("kept");  // in the picture's own coordinates
        // Target 64 x 48 throughout.
        QTest::newRow("inside at 0,0") << QSize(30, 20) << QPoint(0, 0) << QRect(0, 0, 30, 20);
        QTest::newRow("inside, centred") << QSize(30, 20) << QPoint(17, 14) << QRect(0, 0, 30, 20);
        QTest::newRow("larger at 0,0") << QSize(90, 70) << QPoint(0, 0) << QRect(0, 0, 64, 48);
        QTest::newRow("larger, negative")
            << QSize(90, 70) << QPoint(-10, -5) << QRect(10, 5, 64, 48);
        QTest::newRow("left part off, lower part off")
            << QSize(30, 20) << QPoint(-10, 40) << QRect(10, 0, 20, 8);
        QTest::newRow("right part off") << QSize(30, 20) << QPoint(50, 0) << QRect(0, 0, 14, 20);
    }
    void crop() {
        QFETCH(QSize, size);
        QFETCH(QPoint, offset);
        QFETCH(QRect, kept);
        const QImage picture = patternPicture(size.width(), size.height());
        WorkState state = stateWith(picture, 64, 48, offset.x(), offset.y());
        QVERIFY(cropToFrame(state));
        QCOMPARE_PICTURES(state.img, picture.copy(kept));
        QCOMPARE(state.img_w, kept.width());
        QCOMPARE(state.img_h, kept.height());
        // The offset goes to zero even when nothing was cut off, as in the centred row, where 17,
        // 14 is lost although the whole picture is kept.
        QCOMPARE(state.pos_x, 0);
        QCOMPARE(state.pos_y, 0);
        const QImage once = state.img;
        QVERIFY(cropToFrame(state));  // a second crop changes nothing
        QCOMPARE_PICTURES(state.img, once);
    }
    // An offset that leaves no overlap makes cropToFrame return false. The two rows of width 0 are
    // the exact limits: at x 64 the picture starts one column after the frame's last, 63, and at x
    // -30 its last column is -1.
    void refusedCropChangesNothing_data() {
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("wholly right") << QPoint(70, 10);
        QTest::newRow("wholly left") << QPoint(-40, 10);
        QTest::newRow("wholly below") << QPoint(5, 60);
        QTest::newRow("touching the right edge from outside: width 0") << QPoint(64, 10);
        QTest::newRow("right edge on the frame's left edge: width 0") << QPoint(-30, 10);
    }
    void refusedCropChangesNothing() {
        QFETCH(QPoint, offset);
        const QImage picture = patternPicture(30, 20);
        WorkState state = stateWith(picture, 64, 48, offset.x(), offset.y());
        QVERIFY(!cropToFrame(state));
        QCOMPARE(state.pos_x, offset.x());
        QCOMPARE(state.pos_y, offset.y());
        QCOMPARE(state.img_w, 30);
        QCOMPARE(state.img_h, 20);
        QCOMPARE_PICTURES(state.img, picture);
    }

    // The scaled pictures have exactly those sizes, the deciding side the frame's length.
    void scaledPicturesHaveTheirSizes() {
        WorkState state = stateWith(patternPicture(1000, 333), 640, 480, 0, 0);
        // Fill takes the larger of the two factors: 640 / 1000 is 0.64 and 480 / 333 is about
        // 1.441, so the width becomes 1441.4, rounded to 1441, and the height is exactly 480.
        QVERIFY(scaleToTarget(state, Scaling::Fill).ok());
        QCOMPARE(state.img.size(), QSize(1441, 480));
        QCOMPARE(QSize(state.img_w, state.img_h), QSize(1441, 480));
        // This works on the filled picture, not on the first one: 640 / 1441 is about 0.444, and
        // 480 times that is 213.2, rounded to 213.
        QVERIFY(scaleToTarget(state, Scaling::Fit).ok());
        QCOMPARE(state.img.size(), QSize(640, 213));
        QCOMPARE(QSize(state.img_w, state.img_h), QSize(640, 213));
    }
    void fitThenCentreInTheFrame() {
        WorkState state;
        // The picture is assigned directly, so img_w and img_h do not describe it yet; the scaling
        // must not rely on them. The width decides, as 1024 / 333 is less than 768 / 200, and 200
        // x 1024 / 333 rounds to 615.
        state.img = patternPicture(333, 200);
        state.scr_w = 1024;
        state.scr_h = 768;
        QVERIFY(scaleToTarget(state, Scaling::Fit).ok());
        QCOMPARE(state.img.size(), QSize(1024, 615));
        QCOMPARE(state.img_w, 1024);
        QCOMPARE(state.img_h, 615);
    }

    // The guard of every scaling: a size beyond the largest picture that loads is refused before
    // any memory is asked for, and nothing of the state changes.
    void scalingBeyondTheLargestPictureChangesNothing_data() {
        // The enum travels through the column as an int, which Qt Test stores without any
        // registration, and is converted back where it is used.
        QTest::addColumn<int>("scaling");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("size");
        // 10000 x 1 filling 640 x 480 would be 4,800,000 x 480 dots.
        QTest::newRow("fill") << int(Scaling::Fill) << QSize(640, 480) << QSize(4800000, 480);
        QTest::newRow("stretch to a frame beyond the limit")
            << int(Scaling::Stretch) << QSize(20000, 20000) << QSize(20000, 20000);
    }
    void scalingBeyondTheLargestPictureChangesNothing() {
        QFETCH(int, scaling);
        QFETCH(QSize, frame);
        QFETCH(QSize, size);
        const QImage picture = patternPicture(10000, 1);
        WorkState state = stateWith(picture, frame.width(), frame.height(), 5, 6);
        // plannedScaling only computes the outcome and the size. scaleToTarget must report the
        // same for the same state, refusals included, so that a caller can rely on the plan.
        const ScaleStep planned = plannedScaling(state, Scaling(scaling));
        QVERIFY(planned.outcome == ScaleStep::Outcome::TooLarge);
        QCOMPARE(planned.size, size);
        const ScaleStep step = scaleToTarget(state, Scaling(scaling));
        QVERIFY(step.outcome == ScaleStep::Outcome::TooLarge);
        QCOMPARE(step.size, size);
        // An equal cacheKey means that the state still shares the very same image data. A
        // comparison of pixels would not notice a needless copy.
        QCOMPARE(state.img.cacheKey(), picture.cacheKey());
        QCOMPARE(QSize(state.img_w, state.img_h), QSize(10000, 1));
        QCOMPARE(QPoint(state.pos_x, state.pos_y), QPoint(5, 6));
    }
    // Fit and fill from the size of the whole picture, when img is a copy shrunk while decoded.
    void scalingOfAShrunkCopyUsesTheFullSize() {
        // The whole picture is 2400 x 1203 and img is its half, with the height rounded up to 602.
        // Fitted to 320 wide, the full size gives 160.4, so 160, while the half gives 160.5, so
        // 161.
        WorkState state = stateWith(patternPicture(1200, 602), 320, 240, 0, 0);
        QVERIFY(scaleToTarget(state, Scaling::Fit, QSize(2400, 1203)).ok());
        QCOMPARE(QSize(state.img_w, state.img_h), QSize(320, 160));  // the half would give 161
        QCOMPARE(state.img.size(), QSize(320, 160));
    }

    // The automatic cut's update: the kept rectangle, its size; the offset stays.
    void autoCutOfTheWorkState() {
        QImage picture = borderedPicture(60, 40, 6, Qt::white, Qt::blue);
        // One odd pixel in the first corner inside the border must end up at 0, 0 of the cut
        // picture.
        picture.setPixel(6, 6, qRgb(200, 0, 0));
        WorkState state = stateWith(picture, 64, 48, 11, -4);
        SilentCutObserver observer;
        const auto edges = scanEdges(state.img, autoCutTolerance(40), observer);
        QVERIFY(edges.has_value());
        // scanEdges only finds the rectangle; the state changes here. With a border of 6 on each
        // side, 60 x 40 becomes 48 x 28. Unlike cropToFrame, this leaves the offset as it was.
        cutToEdges(state, *edges);
        QCOMPARE_PICTURES(state.img, picture.copy(6, 6, 48, 28));
        QCOMPARE(QSize(state.img_w, state.img_h), QSize(48, 28));
        QCOMPARE(QPoint(state.pos_x, state.pos_y), QPoint(11, -4));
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
        // Picture, size and offset are all changed, to show which of them revert brings back: the
        // picture and its size, but not the offset.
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

    // ---- the history of the picture operations ----

    void historyGoesBackAndForth() {
        // The budget of 1 GiB is far above what these small pictures need, so no step is dropped
        // and the counts depend on the calls alone.
        PictureHistory history(qint64(1) << 30);
        WorkState state = stateWith(patternPicture(40, 30), 1024, 768, 0, 0);
        const PictureStep loaded = stepOf(state);
        state.pos_x = 10;  // a placement
        // record takes the step from before the change and the state after it, so stepOf has to be
        // called before the state is touched.
        history.record(loaded, state);
        const PictureStep placed = stepOf(state);
        setPicture(state, solidPicture(8, 6, Qt::red));  // a stretch, say
        state.pos_y = -3;
        history.record(placed, state);
        const PictureStep scaled = stepOf(state);
        QCOMPARE(history.undoCount(), 2);

        QVERIFY(history.undo(state));
        QVERIFY(sameStep(stepOf(state), placed));
        QCOMPARE(state.img_w, 40);  // the size goes with the picture
        QCOMPARE(state.img_h, 30);
        QVERIFY(history.undo(state));
        QVERIFY(sameStep(stepOf(state), loaded));
        // At the oldest step undo returns false and must leave the state alone; redo does the same
        // at the newest.
        QVERIFY(!history.undo(state));
        QVERIFY(sameStep(stepOf(state), loaded));
        QVERIFY(history.redo(state));
        QVERIFY(history.redo(state));
        QVERIFY(sameStep(stepOf(state), scaled));
        QCOMPARE(state.img_w, 8);
        QVERIFY(!history.redo(state));
        // A new step after an undo ends the redo.
        QVERIFY(history.undo(state));
        // The undo above has led back to the placed step, which is therefore the step before this
        // change. One step was left to undo and the new one makes two, while the stretched picture
        // can no longer be redone.
        state.pos_x = 99;
        history.record(placed, state);
        QVERIFY(!history.canRedo());
        QCOMPARE(history.undoCount(), 2);
    }

    // No step without a change, also when the picture is a new copy of the same pixels.
    void unchangedStateIsNoStep_data() {
        QTest::addColumn<bool>("copyPicture");
        QTest::addColumn<bool>("changePixel");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<bool>("isStep");
        QTest::newRow("same picture, same place") << false << false << false << false;
        QTest::newRow("copy of the same pixels") << true << false << false << false;
        QTest::newRow("one pixel differs") << true << true << false << true;
        QTest::newRow("moved") << false << false << true << true;
    }
    void unchangedStateIsNoStep() {
        QFETCH(bool, copyPicture);
        QFETCH(bool, changePixel);
        QFETCH(bool, moves);
        QFETCH(bool, isStep);
        PictureHistory history(qint64(1) << 30);
        WorkState state = stateWith(patternPicture(20, 10), 640, 480, 5, 5);
        const PictureStep before = stepOf(state);
        if (copyPicture) {
            // copy() makes a deep copy with its own cacheKey, so the history cannot decide by the
            // key alone and has to compare the pixels.
            QImage copy = state.img.copy();
            // This is the last pixel of the 20 x 10 picture, so a comparison that stops early
            // would miss the difference.
            if (changePixel) copy.setPixel(19, 9, qRgb(1, 2, 3));
            setPicture(state, copy);
        }
        if (moves) state.pos_y += 1;
        history.record(before, state);
        QCOMPARE(history.canUndo(), isStep);
    }

    // Each distinct picture is counted once, the working one not at all; over the budget the
    // oldest steps go first.
    void historyKeepsWithinItsBudget() {
        const QImage big = solidPicture(100, 100, Qt::blue);  // 40,000 bytes
        const qint64 pictureBytes = big.sizeInBytes();
        // Room for two and a half pictures, 100,000 bytes: two at 40,000 fit, a third does not.
        PictureHistory history(2 * pictureBytes + pictureBytes / 2);
        WorkState state = stateWith(big, 1024, 768, 0, 0);
        // Placements share the picture: a hundred of them cost nothing.
        for (int i = 1; i <= 100; ++i) {
            const PictureStep before = stepOf(state);
            state.pos_x = i;
            history.record(before, state);
        }
        QCOMPARE(history.undoCount(), 100);
        QCOMPARE(history.heldBytes(state), 0);
        // Three new pictures: the history would hold the blue one and two more, one too many,
        // so the blue one's steps, the oldest, go.
        for (int i = 0; i < 3; ++i) {
            // After the third round the steps before the working picture need the blue picture and
            // two more, 120,000 bytes. Dropping the hundred placements and the change away from
            // blue, 101 of 103 steps, brings that down to 80,000 and leaves two steps.
            const PictureStep before = stepOf(state);
            setPicture(state, solidPicture(100, 100, QColor(i, 0, 0)));
            history.record(before, state);
        }
        QVERIFY(history.heldBytes(state) <= 2 * pictureBytes + pictureBytes / 2);
        QCOMPARE(history.heldBytes(state), 2 * pictureBytes);
        // What is left: the two newer pictures; the blue one and its placements are gone.
        QCOMPARE(history.undoCount(), 2);
        QVERIFY(history.undo(state));
        QVERIFY(history.undo(state));
        // The oldest picture still reachable is the first of the three, with red 0, and no longer
        // the blue one.
        QCOMPARE(QColor(state.img.pixel(0, 0)), QColor(0, 0, 0));
        QVERIFY(!history.undo(state));
        // Going back keeps the steps to redo within the budget too.
        QCOMPARE(history.redoCount(), 2);
        QVERIFY(history.heldBytes(state) <= 2 * pictureBytes + pictureBytes / 2);
    }
};

// The guiless main creates no GUI application, so the tests run without a display; QImage and
// QColor work without one. The moc include after it is needed because the Q_OBJECT class is
// declared in a source file.
QTEST_GUILESS_MAIN(TestWorkspace)
#include "tst_workspace.moc"
