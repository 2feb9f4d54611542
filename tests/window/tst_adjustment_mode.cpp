// The adjustment mode's passes on their timer, without a window: a held key moves once a pass,
// a tap between two passes acts once, the pace stays steady after a late pass, Escape and Enter
// leave with nothing else of their pass done.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "placement/key_adjustment.h"
#include "window/adjustment_mode.h"
#include "window/form1_measures.h"

using namespace ordelux;

class TestAdjustmentMode : public QObject {
    Q_OBJECT

    WorkState state_;
    std::int32_t frame_color_ = 0;
    int step_ = 5;

    std::unique_ptr<AdjustmentMode> makeMode() {
        state_ = WorkState();
        state_.scr_w = 1024;
        state_.scr_h = 768;
        setPicture(state_, QImage(801, 600, QImage::Format_RGB32));
        frame_color_ = 0;
        return std::make_unique<AdjustmentMode>(state_, frame_color_, [this] { return step_; });
    }

  private slots:
    // Every pass with the key down moves it by the step, and asks for one redraw.
    void heldKeyMovesOncePerPass() {
        auto mode = makeMode();
        QSignalSpy redraws(mode.get(), &AdjustmentMode::redrawAsked);
        mode->start();
        mode->keyDown(vk::Right);
        mode->keyDown(vk::Up);
        QTRY_VERIFY(redraws.count() >= 6);
        mode->keyUp(vk::Right);
        mode->keyUp(vk::Up);
        const int passesWithKey = int(redraws.count());
        QCOMPARE(state_.pos_x, 5 * passesWithKey);
        QCOMPARE(state_.pos_y, -5 * passesWithKey);
        QTest::qWait(100);  // passes without a key: nothing moves, nothing is redrawn
        QCOMPARE(int(redraws.count()), passesWithKey);
        QCOMPARE(state_.pos_x, 5 * passesWithKey);
        QVERIFY(mode->running());
    }

    // A key that goes down and up again between two passes acts in the next one, once.
    void tapBetweenPassesActsOnce() {
        auto mode = makeMode();
        QSignalSpy redraws(mode.get(), &AdjustmentMode::redrawAsked);
        mode->start();
        QTest::qWait(50);
        mode->keyDown(vk::Left);
        mode->keyUp(vk::Left);
        mode->keyDown(vk::Numpad0 + 3);
        mode->keyUp(vk::Numpad0 + 3);
        QTRY_COMPARE(redraws.count(), 1);
        QTest::qWait(100);
        QCOMPARE(redraws.count(), 1);
        QCOMPARE(state_.pos_x, -5);
        QCOMPARE(frame_color_, 3);
    }

    // What was recorded before the mode began is forgotten; Home centres.
    void startForgetsOldKeys() {
        auto mode = makeMode();
        mode->keyDown(vk::Return);
        mode->keyDown(vk::Right);
        QSignalSpy left(mode.get(), &AdjustmentMode::left);
        mode->start();
        QCOMPARE(mode->keys()[vk::Return], std::uint8_t(0));
        QTest::qWait(60);
        QCOMPARE(left.count(), 0);
        QCOMPARE(state_.pos_x, 0);
        mode->keyDown(vk::Home);
        QTRY_COMPARE(state_.pos_x, 111);
        QCOMPARE(state_.pos_y, 84);
    }

    // The pass that finds Escape or Enter ends the mode: the keys held with it do nothing, no
    // redraw is asked, and no pass follows.
    void escapeAndEnterLeave_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << vk::Escape;
        QTest::newRow("Enter") << vk::Return;
    }
    void escapeAndEnterLeave() {
        QFETCH(int, key);
        auto mode = makeMode();
        QSignalSpy redraws(mode.get(), &AdjustmentMode::redrawAsked);
        QSignalSpy left(mode.get(), &AdjustmentMode::left);
        mode->start();
        mode->keyDown(vk::Down);
        mode->keyDown(key);
        QTRY_COMPARE(left.count(), 1);
        QVERIFY(!mode->running());
        QCOMPARE(redraws.count(), 0);
        QCOMPARE(state_.pos_y, 0);
        mode->keyUp(key);
        QTest::qWait(60);
        QCOMPARE(state_.pos_y, 0);
        QCOMPARE(left.count(), 1);
    }

    // A pass that comes late (its redraw took long) does not make the next ones come faster:
    // after it, the passes keep a pace of a frame counted from it, none in a hurry to catch up
    // (a pass a little late on a busy machine may be followed by one on time, so two passes
    // may come closer than a frame, never ahead of that pace); and from the start never more
    // than one a frame.
    void latePassDoesNotHurryTheNext() {
        auto mode = makeMode();
        QList<qint64> passTimes;
        QElapsedTimer clock;
        connect(mode.get(), &AdjustmentMode::redrawAsked, mode.get(), [&] {
            passTimes << clock.elapsed();
            if (passTimes.size() == 3) QThread::msleep(150);
        });
        clock.start();
        mode->start();
        mode->keyDown(vk::Right);
        QTRY_VERIFY(passTimes.size() >= 10);
        mode->stop();
        const qint64 frame = form1_measures::kFrameMs;
        // The fourth pass comes after the long redraw, and the pace starts anew from it; the
        // clock's whole milliseconds may put a pass one early.
        for (qsizetype pass = 4; pass < passTimes.size(); ++pass)
            QVERIFY2(passTimes[pass] >= passTimes[3] + (pass - 3) * frame - 1,
                     qPrintable(QStringLiteral("pass %1 at %2 ms, the fourth at %3 ms")
                                    .arg(pass + 1)
                                    .arg(passTimes[pass])
                                    .arg(passTimes[3])));
        QVERIFY(passTimes.size() <= clock.elapsed() / frame + 2);
        QCOMPARE(state_.pos_x, 5 * int(passTimes.size()));
    }

    // Stopped (the window closes): no pass follows, no leaving is announced.
    void stopEndsWithoutLeaving() {
        auto mode = makeMode();
        QSignalSpy left(mode.get(), &AdjustmentMode::left);
        mode->start();
        mode->keyDown(vk::Right);
        QTRY_VERIFY(state_.pos_x > 0);
        mode->stop();
        const int stoppedAt = state_.pos_x;
        QTest::qWait(60);
        QCOMPARE(state_.pos_x, stoppedAt);
        QCOMPARE(left.count(), 0);
        QVERIFY(!mode->running());
    }
};

QTEST_MAIN(TestAdjustmentMode)
#include "tst_adjustment_mode.moc"
