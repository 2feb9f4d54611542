// The window's steps, offscreen: undo and redo of the picture operations, the shortcuts, and the
// busy cursor and painting of a load whose decoder is slow on purpose.
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <semaphore>

#include "imageio/picture_loader.h"
#include "test_support.h"
#include "window/form1.h"
#include "window/surface_menu.h"
#include "window_fixture.h"

using namespace ordelux;

namespace {

// The override cursor's shape, or the arrow when none is set.
Qt::CursorShape cursorShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    std::atomic<int> paints{0};

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// What the work state shows of a step: the picture's pixels and size, and its place.
struct Shown {
    QImage img;
    QRect placed;
};
Shown shownOf(const WorkState& state) {
    return {state.img, QRect(state.pos_x, state.pos_y, state.img_w, state.img_h)};
}

}  // namespace

class TestWindowSteps : public WindowFixture {
    Q_OBJECT

    void load(const QString& path) {
        dialog_.openAnswers << path;
        click("Command3");
    }
    SurfaceMenu* menu() { return control<SurfaceMenu>("SurfaceMenu"); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form_, key, modifiers);
    }
    void compareShown(const Shown& actual, const Shown& expected) {
        QCOMPARE(actual.placed, expected.placed);
        QCOMPARE_PICTURES(actual.img, expected.img);
    }
    // Runs the operation of a row, as the user would: a button, a menu entry, or the
    // adjustment mode with its Home key.
    void runOperation(const QString& operation) {
        if (operation.startsWith("Command5")) {
            QTimer::singleShot(50, form_, [this] {
                press(Qt::Key_Z, Qt::ControlModifier);  // no undo in the mode
                press(Qt::Key_Home);
            });
            QTimer::singleShot(150, form_, [this] { press(Qt::Key_Escape); });
            click("Command5");
        } else if (operation.startsWith("Command")) {
            click(operation);
        } else {
            QAction* SurfaceMenu::*entry = operation == "fit"    ? &SurfaceMenu::fit
                                           : operation == "fill" ? &SurfaceMenu::fill
                                                                 : &SurfaceMenu::revert;
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 400),
                                    form_->mapToGlobal(QPoint(300, 400)));
            QApplication::sendEvent(form_, &event);
            QVERIFY(menu()->isVisible());
            QAction* action = menu()->*entry;
            QTest::mouseClick(menu(), Qt::LeftButton, {}, menu()->actionGeometry(action).center());
            QTRY_VERIFY(!menu()->isVisible());
            waitForCommandEnd();
        }
    }

  private slots:
    void init() { openWindow(); }
    void cleanup() {
        closeWindow();
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);  // no busy cursor left behind
    }

    // ---- undo and redo ----

    void everyOperationIsUndoneAndRedone_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("top left") << "Command1";
        QTest::newRow("centre") << "Command2";
        QTest::newRow("taskbar") << "Command6";
        QTest::newRow("adjustment mode") << "Command5";
        QTest::newRow("stretch") << "Command8";
        QTest::newRow("crop") << "Command10";
        QTest::newRow("auto cut") << "Command9";
        QTest::newRow("fit") << "fit";
        QTest::newRow("fill") << "fill";
        QTest::newRow("revert") << "revert";
    }
    void everyOperationIsUndoneAndRedone() {
        QFETCH(QString, operation);
        // A bordered picture larger than the frame, so that every operation changes something.
        const QImage picture = borderedPicture(1100, 900, 20, Qt::white, Qt::darkCyan);
        load(savePicture("p.bmp", picture));
        click("Command6");  // a first step, off the top left
        if (operation == "revert") click("Command8");
        if (operation == "Command1") click("Command2");
        const Shown before = shownOf(form_->workState());
        const int stepsBefore = form_->history().undoCount();

        runOperation(operation);
        const Shown after = shownOf(form_->workState());
        QVERIFY2(after.placed != before.placed || after.img != before.img, "nothing changed");
        QCOMPARE(form_->history().undoCount(), stepsBefore + 1);
        const QString statusAfter = status();

        press(Qt::Key_Z, Qt::ControlModifier);
        compareShown(shownOf(form_->workState()), before);
        // Redrawn: the status line and the preview show the step gone back to.
        QCOMPARE(status(), QStringLiteral("サイズ： %1× %2  ADJUST X:%3  Y:%4")
                               .arg(before.placed.width())
                               .arg(before.placed.height())
                               .arg(numberOf(before.placed.x()), numberOf(before.placed.y())));
        QVERIFY(form_->history().canRedo());

        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        compareShown(shownOf(form_->workState()), after);
        QCOMPARE(status(), statusAfter);
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Y, Qt::ControlModifier);  // the other key of redo
        compareShown(shownOf(form_->workState()), after);
        QVERIFY(!form_->history().canRedo());
    }
    static QString numberOf(int value) {
        return value < 0 ? QString::number(value) : " " + QString::number(value);
    }

    void stepsGoBackOneByOneThroughTheMenu() {
        const QImage picture = patternPicture(300, 200);
        load(savePicture("p.bmp", picture));
        const Shown loaded = shownOf(form_->workState());
        click("Command2");
        const Shown centred = shownOf(form_->workState());
        click("Command8");
        QCOMPARE(form_->history().undoCount(), 2);
        const auto choose = [this](QAction* SurfaceMenu::*entry) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 400),
                                    form_->mapToGlobal(QPoint(300, 400)));
            QApplication::sendEvent(form_, &event);
            QAction* action = menu()->*entry;
            QVERIFY2(action->isEnabled(), qPrintable(action->text()));
            action->trigger();
            menu()->close();
        };
        choose(&SurfaceMenu::undo);
        compareShown(shownOf(form_->workState()), centred);
        choose(&SurfaceMenu::undo);
        compareShown(shownOf(form_->workState()), loaded);
        // Nothing further back: the entry is disabled, and the key does nothing.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 400),
                                form_->mapToGlobal(QPoint(300, 400)));
        QApplication::sendEvent(form_, &event);
        QVERIFY(!menu()->undo->isEnabled());
        QVERIFY(menu()->redo->isEnabled());
        menu()->close();
        press(Qt::Key_Z, Qt::ControlModifier);
        compareShown(shownOf(form_->workState()), loaded);
        choose(&SurfaceMenu::redo);
        compareShown(shownOf(form_->workState()), centred);
        // A new step ends what could be redone.
        click("Command6");
        QVERIFY(!form_->history().canRedo());
    }

    // The steps are of one picture: a new load starts without any.
    void loadStartsAFreshHistory() {
        load(savePicture("p.bmp", patternPicture(40, 30)));
        click("Command2");
        click("Command6");
        const int offsetY = form_->workState().pos_y;
        load(savePicture("q.bmp", solidPicture(20, 10, Qt::red)));
        QVERIFY(!form_->history().canUndo());
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->workState().img_w, 20);
        QCOMPARE(form_->workState().pos_y, offsetY);  // the second picture at the old offset
    }

    // A command that changes nothing (a picture at the top left put there, a centred one
    // centred again) is no step.
    void noStepWithoutChange() {
        load(savePicture("p.bmp", patternPicture(40, 30)));
        click("Command1");
        QCOMPARE(form_->history().undoCount(), 0);
        click("Command2");
        click("Command2");
        QCOMPARE(form_->history().undoCount(), 1);
    }

    // ---- shortcuts ----

    // A button's key does what a click does, and only while the button could be clicked.
    void loadAndSaveKeysFollowTheirButtons() {
        press(Qt::Key_S, Qt::ControlModifier);  // save is disabled before the first load
        QVERIFY(dialog_.filtersShown.isEmpty());
        const QString path = savePicture("p.bmp", patternPicture(30, 20));
        dialog_.openAnswers << path;
        press(Qt::Key_O, Qt::ControlModifier);
        waitForCommandEnd();
        QCOMPARE(dialog_.filtersShown.size(), 1);
        QVERIFY(dialog_.filtersShown[0].startsWith("画像ファイル|*.gif;*.bmp;*.jpg;*.jpeg|"));
        QCOMPARE(form_->windowTitle(), path);
        const QString target = folder_->path("w.bmp");
        dialog_.saveAnswers << target;
        press(Qt::Key_S, Qt::ControlModifier);
        waitForCommandEnd();
        QCOMPARE(status(), QStringLiteral("保存終了"));
        QImage saved;
        QVERIFY(saved.load(target, "bmp"));
        QCOMPARE(saved.size(), QSize(1024, 768));
    }

    void keysDoNothingUnderTheLock() {
        load(savePicture("tall.bmp", solidPicture(8, 4000, Qt::gray)));
        click("Command2");
        dialog_.filtersShown.clear();
        QString shownDuringCut;
        int stepsDuringCut = -1;
        QTimer::singleShot(0, form_, [&] {
            press(Qt::Key_O, Qt::ControlModifier);
            press(Qt::Key_S, Qt::ControlModifier);
            press(Qt::Key_Z, Qt::ControlModifier);
            press(Qt::Key_F10, Qt::ShiftModifier);
            shownDuringCut = dialog_.filtersShown.join(",");
            stepsDuringCut = form_->history().undoCount();
            if (menu()->isVisible()) shownDuringCut += "menu";
        });
        click("Command9");
        QCOMPARE(shownDuringCut, QString());
        QCOMPARE(stepsDuringCut, 1);  // the centring, not undone
    }

    // In the adjustment mode its own keys act and no shortcut does.
    void keysDoNothingInTheAdjustmentMode() {
        load(savePicture("p.bmp", patternPicture(20, 20)));
        click("Command6");
        const int liftedY = form_->workState().pos_y;
        control<QScrollBar>("HScroll2")->setValue(7);
        bool menuDuring = true;
        QTimer::singleShot(50, form_, [&] {
            press(Qt::Key_Z, Qt::ControlModifier);
            press(Qt::Key_O, Qt::ControlModifier);
            press(Qt::Key_F10, Qt::ShiftModifier);
            menuDuring = menu()->isVisible();
            QTest::keyPress(form_, Qt::Key_Down);
        });
        QTimer::singleShot(150, form_, [&] {
            QTest::keyRelease(form_, Qt::Key_Down);
            press(Qt::Key_Escape);
        });
        click("Command5");
        QVERIFY(!menuDuring);
        QVERIFY(dialog_.filtersShown.size() == 1);  // only the load of this test
        const int movedY = form_->workState().pos_y;
        QVERIFY2(movedY > liftedY && (movedY - liftedY) % 7 == 0,
                 qPrintable(QString::number(movedY)));
        // The whole visit of the mode is one step; the lift before it is still there.
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->workState().pos_y, liftedY);
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->workState().pos_y, 0);
    }

    // As the menu key does (which the window system sends as a context menu event).
    void shiftF10OpensTheMenu() {
        press(Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(menu()->isVisible());
        QVERIFY(!menu()->setWallpaper->isEnabled());  // before the first load
        menu()->close();
        load(savePicture("p.bmp", patternPicture(20, 20)));
        press(Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(menu()->isVisible());
        QVERIFY(menu()->setWallpaper->isEnabled());
        QVERIFY(form_->geometry().contains(menu()->geometry().topLeft()));
        menu()->close();
    }

    // ---- a load that shows it is working ----

    // The decode runs on a worker thread, held until the test lets it go; meanwhile the
    // window has the busy cursor, paints, follows a resize and runs its timers, and every way
    // to a second command is refused: a click, a key, the menu, a picture named.
    void slowLoadShowsItIsWorking() {
        const QString firstPath = savePicture("first.bmp", solidPicture(40, 30, Qt::red));
        load(firstPath);
        click("Command6");  // a step to undo, off the top left
        const QPoint placed(form_->workState().pos_x, form_->workState().pos_y);
        const QImage picture = patternPicture(30, 20);
        const QString path = savePicture("p.bmp", picture);
        PaintCounter counter(form_);
        std::binary_semaphore release(0);
        std::atomic<bool> decodeOnWorker{false};
        const Qt::HANDLE windowThread = QThread::currentThreadId();
        form_->setPictureDecoder([&](const QString& file) {
            decodeOnWorker = QThread::currentThreadId() != windowThread;
            release.acquire();
            return LoadPicture(file);
        });
        dialog_.filtersShown.clear();
        const QString statusBefore = status();
        QVERIFY(form_->openPicture(path));
        QVERIFY(form_->commandRunning());
        QCOMPARE(cursorShape(), Qt::WaitCursor);
        QCOMPARE(status(), statusBefore);  // "読み込み中...." follows the decode, as before
        const int paintsBefore = counter.paints;
        form_->update();  // as an expose asks
        QTRY_VERIFY(counter.paints > paintsBefore);
        bool timerFired = false;
        QTimer::singleShot(5, form_, [&] { timerFired = true; });
        QTRY_VERIFY(timerFired);
        form_->resize(900, 700);
        QTRY_COMPARE(control("Label1")->width(), form_->frameGeometry().width() - 22);

        QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("Command3"), Qt::LeftButton);
        press(Qt::Key_O, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(!menu()->isVisible());
        QVERIFY(!form_->openPicture(firstPath));
        QCOMPARE(QPoint(form_->workState().pos_x, form_->workState().pos_y), placed);
        QVERIFY(dialog_.filtersShown.isEmpty());
        QCOMPARE(form_->history().undoCount(), 1);

        release.release();
        waitForCommandEnd();
        QVERIFY(decodeOnWorker);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(form_->windowTitle(), path);
        QCOMPARE(form_->workState().img_w, 30);
        // The window takes clicks again.
        click("Command2");
        QCOMPARE(QPoint(form_->workState().pos_x, form_->workState().pos_y), QPoint(497, 374));
        QCOMPARE_PICTURES(form_->previewImage().copy(497, 374, 30, 20), picture);
    }

    // A picture dropped during a decode is loaded after it, never by a second decode at once.
    void dropDuringADecodeWaits() {
        const QString first = savePicture("first.bmp", solidPicture(5, 5, Qt::red));
        const QString second = savePicture("second.bmp", solidPicture(7, 7, Qt::blue));
        std::binary_semaphore release(0);
        std::atomic<int> active{0};
        std::atomic<int> mostAtOnce{0};
        QStringList decoded;  // written by one decode at a time, as checked
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(second)});
        bool dropTaken = false;
        form_->setPictureDecoder([&](const QString& file) {
            mostAtOnce = std::max(mostAtOnce.load(), ++active);
            decoded << file;
            if (file == first) {
                QMetaObject::invokeMethod(
                    form_,
                    [&] {
                        QDragEnterEvent enter(QPoint(300, 400), Qt::CopyAction, &data,
                                              Qt::LeftButton, {});
                        QApplication::sendEvent(form_, &enter);
                        QDropEvent dropped(QPointF(300, 400), Qt::CopyAction, &data, Qt::LeftButton,
                                           {});
                        QApplication::sendEvent(form_, &dropped);
                        dropTaken = dropped.isAccepted();
                        // After the drop's posted load has had its turn in this wait.
                        QMetaObject::invokeMethod(
                            form_, [&] { release.release(); }, Qt::QueuedConnection);
                    },
                    Qt::QueuedConnection);
                release.acquire();
            }
            --active;
            return LoadPicture(file);
        });
        QVERIFY(openAndWait(first));
        QVERIFY(dropTaken);
        QTRY_COMPARE(decoded, (QStringList{first, second}));
        QCOMPARE(mostAtOnce.load(), 1);
        QVERIFY(dialog_.errors.isEmpty());
    }

    // A failed decode gives the pointer back before its message.
    void failedLoadEndsTheBusyCursorBeforeItsMessage() {
        const QString path = savePicture("p.bmp", patternPicture(3, 3));
        Qt::CursorShape cursorDuring = Qt::ArrowCursor;
        form_->setPictureDecoder([&](const QString&) {
            QMetaObject::invokeMethod(
                form_, [&] { cursorDuring = cursorShape(); }, Qt::BlockingQueuedConnection);
            return Result<QImage>::failure(LoadError::Corrupt);
        });
        bool busyAtMessage = true;
        dialog_.onShowError = [&] { busyAtMessage = QGuiApplication::overrideCursor() != nullptr; };
        QVERIFY(openAndWait(path));  // begun, and reported once it has failed
        QCOMPARE(cursorDuring, Qt::WaitCursor);
        QCOMPARE(dialog_.errors.size(), 1);
        QVERIFY(!busyAtMessage);
        QCOMPARE(form_->windowTitle(), QStringLiteral("ORDELUX"));
    }

    // The save and the long operations show the busy cursor while they run, not in their dialogs.
    void saveAndStretchShowTheBusyCursor_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("save") << "Command4";
        QTest::newRow("stretch") << "Command8";
        QTest::newRow("auto cut") << "Command9";
    }
    void saveAndStretchShowTheBusyCursor() {
        QFETCH(QString, command);
        load(savePicture("p.bmp", borderedPicture(60, 40, 3, Qt::white, Qt::red)));
        dialog_.saveAnswers << folder_->path("w.bmp");
        Qt::CursorShape inDialog = Qt::WaitCursor;
        dialog_.onShowSave = [&] { inDialog = cursorShape(); };
        Qt::CursorShape during = Qt::ArrowCursor;
        // The command's first pump comes after the dialog.
        QTimer::singleShot(0, form_, [&] { during = cursorShape(); });
        click(command);
        QCOMPARE(during, Qt::WaitCursor);
        if (command == "Command4") QCOMPARE(inDialog, Qt::ArrowCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(TestWindowSteps)
#include "tst_window_steps.moc"
