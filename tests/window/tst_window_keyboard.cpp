// The window without a mouse: the tab order, keys on focused controls, the number pad as each
// platform delivers it, and what assistive technology reads.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>

#include "window/texts.h"
#include "window_fixture.h"

using namespace ordelux;

// Drives a real window with synthetic key events, then reads the result back from widget values,
// label texts, the work state and the accessibility interfaces. QTest runs init and cleanup around
// each test and each data row, so no row inherits focus or a picture from another. Tests that need
// the commands enabled load a picture first, by queueing the path for the dialog and then clicking
// the load button. Keys go either to the focused widget, as typing would, or straight to a chosen
// widget with a native keysym.
class TestWindowKeyboard : public WindowFixture {
    Q_OBJECT

    QWidget* focused() { return QApplication::focusWidget(); }
    QString focusedName() { return focused() ? focused()->objectName() : QStringLiteral("(none)"); }
    void focus(const QString& name) {
        control(name)->setFocus(Qt::TabFocusReason);
        // A disabled widget does not take the focus, so this check also catches a test that
        // focuses a command before loading the picture that enables it.
        QCOMPARE(focusedName(), name);
    }
    void load(const QImage& picture) {
        // The answer has to be queued before the click, because the click is what brings up the
        // dialog that uses it.
        dialog_.openAnswers << savePicture("p.bmp", picture);
        click("Command3");
    }
    // A key as the platform sends it, native keysym included.
    static void sendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                        quint32 keysym) {
        // The zeros are the native scan code and native modifiers; the keysym goes in as the
        // native virtual key. QTest::keyClick has no parameter for it.
        QKeyEvent event(type, key, modifiers, 0, keysym, 0);
        QApplication::sendEvent(to, &event);
    }

  private slots:
    void init() {
        openWindow();
        form_->activateWindow();
        // QApplication::focusWidget() is null until the window is active, so without this wait the
        // focus checks would depend on timing.
        QVERIFY(QTest::qWaitForWindowActive(form_));
    }
    void cleanup() { closeWindow(); }

    void tabGoesInReadingOrder() {
        // Tab skips disabled controls, so before a load the walk would be shorter than the list.
        load(patternPicture(20, 20));  // every control enabled
        const QStringList order = {"Command11", "Command7",  "Command3", "Command4", "Slider1",
                                   "Command1",  "Command2",  "Command6", "Command5", "HScroll2",
                                   "Command8",  "Command10", "Command9", "HScroll1"};
        focus(order.first());
        QStringList seen{focusedName()};
        // Starts at 1 because the first name is already in the list: 13 Tabs for 14 controls.
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            seen << focusedName();
        }
        QCOMPARE(seen, order);
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(focusedName(), QStringLiteral("Command9"));
        // This Tab only undoes the Backtab, from Command9 to HScroll1, the last stop; the next one
        // wraps.
        QTest::keyClick(focused(), Qt::Key_Tab);
        QTest::keyClick(focused(), Qt::Key_Tab);  // round to the start
        QCOMPARE(focusedName(), order.first());
    }

    void focusFrameFollowsTheFocus() {
        focus("Slider1");
        auto* frame = form_->findChild<QFocusFrame*>();
        QVERIFY(frame);
        // Retried, since the frame may be shown and placed only once the event loop has run.
        QTRY_VERIFY(frame->isVisible());
        QVERIFY(frame->geometry().contains(control("Slider1")->geometry()));
        // QRect::contains also accepts an equal rectangle, so this second check is what proves the
        // frame reaches beyond the control.
        QVERIFY(frame->geometry() != control("Slider1")->geometry());
        focus("Command3");
        QTRY_VERIFY(frame->geometry().contains(control("Command3")->geometry()));
    }

    // The surface is no stop: a click on it leaves the focus where the keyboard put it.
    void clickOnSurfaceKeepsTheFocus() {
        focus("Slider1");
        QTest::mouseClick(form_, Qt::LeftButton, Qt::NoModifier, QPoint(300, 400));
        QCOMPARE(focusedName(), QStringLiteral("Slider1"));
    }

    void keysPressAFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Space") << int(Qt::Key_Space) << 0;
        QTest::newRow("Return") << int(Qt::Key_Return) << 0;
        // Enter on the pad has a key code of its own, apart from Return, and carries the keypad
        // modifier.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void keysPressAFocusedButton() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        load(patternPicture(20, 20));
        // Offsets other than zero, so that 0, 0 afterwards can only come from the button having
        // acted.
        form_->workState().pos_x = 7;
        form_->workState().pos_y = 9;
        focus("Command1");  // top-left
        QTest::keyClick(focused(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form_->workState().pos_x, 0);
        QCOMPARE(form_->workState().pos_y, 0);
    }

    void arrowsMoveTheSliderAndScrollBars() {
        load(patternPicture(20, 20));
        focus("Slider1");
        QTest::keyClick(focused(), Qt::Key_Right);
        // A new window's slider stands at 5, so one Right gives 6 and the two Lefts below give 4.
        QCOMPARE(control<QSlider>("Slider1")->value(), 6);
        QCOMPARE(control<QLabel>("Label2")->text(), QStringLiteral("１１５２×８６４"));
        QTest::keyClick(focused(), Qt::Key_Left);
        QTest::keyClick(focused(), Qt::Key_Left);
        QCOMPARE(control<QSlider>("Slider1")->value(), 4);
        // Right raises a scroll bar's value and Left lowers it, as on the slider.
        focus("HScroll2");
        QTest::keyClick(focused(), Qt::Key_Right);
        QTest::keyClick(focused(), Qt::Key_Right);
        QCOMPARE(control<QScrollBar>("HScroll2")->value(), 3);
        QCOMPARE(control<QPushButton>("Command5")->text(), QStringLiteral("位置調整  3ドット単位"));
        focus("HScroll1");
        QTest::keyClick(focused(), Qt::Key_Left);
        QCOMPARE(control<QScrollBar>("HScroll1")->value(), 39);
        // Page Up lowers the value by a page of 20: 39 becomes 19.
        QTest::keyClick(focused(), Qt::Key_PageUp);
        QCOMPARE(control<QScrollBar>("HScroll1")->value(), 19);
    }

    void focusedControlsLeaveTheShortcuts_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("slider") << "Slider1";
        QTest::newRow("button") << "Command3";
        QTest::newRow("scroll bar") << "HScroll1";
    }
    void focusedControlsLeaveTheShortcuts() {
        QFETCH(QString, name);
        // No picture is loaded here, so a control named in the data must be able to take the focus
        // before a load.
        focus(name);
        QTest::keyClick(focused(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialog_.filtersShown.size(), 1);  // the open dialog came, and was cancelled
    }

    // In the adjustment mode every key reaches it, even one sent to a control that kept the
    // focus; the number pad is known as X11 and Wayland each deliver it.
    void adjustmentReadsKeysWhateverHasFocus() {
        load(patternPicture(30, 30));
        QWidget* scroll = control("HScroll2");
        // No expected result is -1, so a callback that did not run in time fails the comparisons
        // at the end.
        int colourAfterWayland = -1, colourAfterTopRow = -1;
        int xAfterRight = -1;
        // The three timers are armed before the mode starts, because the lines after it wait for
        // the mode to end and the last timer ends it. They write to locals by reference, so the
        // test must not return before they have run. The gaps of 100 ms give the mode time to act
        // on one batch of keys before the next callback reads the outcome.
        QTimer::singleShot(60, form_, [&] {
            sendKey(scroll, QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, 0xff53);
            sendKey(scroll, QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, 0xff53);
            // Wayland: KP_4 as a plain Key_4, no keypad modifier.
            sendKey(form_, QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, 0xffb4);
            sendKey(form_, QEvent::KeyRelease, Qt::Key_4, Qt::NoModifier, 0xffb4);
        });
        QTimer::singleShot(160, form_, [&] {
            xAfterRight = form_->workState().pos_x;
            colourAfterWayland = form_->module().frame_color;
            // Same shape as the Wayland pad key above, a plain digit without modifier; only the
            // keysym (0x36 here, 0xffb4 there) tells the top row from the pad.
            sendKey(form_, QEvent::KeyPress, Qt::Key_6, Qt::NoModifier, 0x36);  // top row
            sendKey(form_, QEvent::KeyRelease, Qt::Key_6, Qt::NoModifier, 0x36);
        });
        QString focusDuring;
        QTimer::singleShot(260, form_, [&] {
            colourAfterTopRow = form_->module().frame_color;
            // Read before Escape is sent, while the mode still holds the window.
            focusDuring = focusedName();
            sendKey(scroll, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, 0xff1b);
        });
        focus("Command5");
        QTest::keyClick(focused(), Qt::Key_Space);
        waitForCommandEnd();  // the mode runs in the event loop until Escape
        QCOMPARE(xAfterRight, 1);
        QCOMPARE(colourAfterWayland, 4);
        // Still 4: the 6 of the top row was not taken for the pad's.
        QCOMPARE(colourAfterTopRow, 4);
        QCOMPARE(focusDuring, QStringLiteral("Form1"));  // the hidden button gave it up
        QVERIFY(control("Label1")->isVisible());         // Escape left the mode
    }

    void controlsHaveJapaneseNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessibleName");
        QTest::addColumn<int>("role");
        QTest::newRow("slider") << "Slider1" << text::kSliderName << int(QAccessible::Slider);
        QTest::newRow("progress") << "ProgressBar1" << text::kProgressName
                                  << int(QAccessible::ProgressBar);
        QTest::newRow("step") << "HScroll2" << text::kStepScrollName << int(QAccessible::ScrollBar);
        QTest::newRow("tolerance")
            << "HScroll1" << text::kToleranceScrollName << int(QAccessible::ScrollBar);
    }
    void controlsHaveJapaneseNames() {
        QFETCH(QString, name);
        QFETCH(QString, accessibleName);
        QFETCH(int, role);
        // Qt keeps the interface in its own cache, so the test must not delete it.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(control(name));
        QVERIFY(reader);
        QCOMPARE(reader->text(QAccessible::Name), accessibleName);
        QCOMPARE(int(reader->role()), role);
        QVERIFY(!reader->state().invisible);
    }

    void sliderReportsTheSize() {
        auto* slider = control<QSlider>("Slider1");
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(slider);
        QVERIFY(reader && reader->valueInterface());
        // The reader gets plain digits, while Label2 shows the same size in full-width ones; the
        // two texts are compared separately for that reason.
        QCOMPARE(reader->text(QAccessible::Value), QStringLiteral("1024×768"));
        QCOMPARE(reader->text(QAccessible::Description), QStringLiteral("1024×768"));
        QCOMPARE(reader->valueInterface()->currentValue().toInt(), 5);
        QCOMPARE(reader->valueInterface()->minimumValue().toInt(), 1);
        QCOMPARE(reader->valueInterface()->maximumValue().toInt(), 8);
        // Set from code, without a key or drag, to show that the reported text follows the value
        // itself.
        slider->setValue(8);
        QCOMPARE(reader->text(QAccessible::Value), QStringLiteral("1280×1024"));
        // A reader may set the value too; the window follows as for a drag.
        reader->valueInterface()->setCurrentValue(1);
        QCOMPARE(control<QLabel>("Label2")->text(), QStringLiteral("６４０×４８０"));
        QCOMPARE(reader->text(QAccessible::Value), QStringLiteral("640×480"));
    }
};

// Makes a main() that creates the application object and runs the private slots. The .moc include
// after it is needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestWindowKeyboard)
#include "tst_window_keyboard.moc"
