// Form1's full-screen presentation and the keyboard adjustment mode with its keys.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "placement/key_adjustment.h"
#include "window/event_pump.h"
#include "window/form1.h"
#include "window/form1_measures.h"
#include "window/texts.h"
#include "workspace/number_text.h"

namespace ordelux {

using namespace form1_measures;

void Form1::keyPressEvent(QKeyEvent* event) {
    // The adjustment mode's keys are its own: no shortcut acts while it runs.
    if (!presenting_ && runShortcut(QKeySequence(event->keyCombination()))) return;
    const int code = virtualKeyOf(event->key(), event->modifiers(), event->nativeVirtualKey());
    if (code >= 0) Form_KeyDown(code);
}

void Form1::keyReleaseEvent(QKeyEvent* event) {
    // A held key stays down: the releases of auto-repeat are not real.
    if (event->isAutoRepeat()) return;
    const int code = virtualKeyOf(event->key(), event->modifiers(), event->nativeVirtualKey());
    if (code >= 0) Form_KeyUp(code);
}

void Form1::Form_KeyDown(int keyCode) { key_latch_.keyDown(module_.key_buf, keyCode); }
void Form1::Form_KeyUp(int keyCode) { key_latch_.keyUp(module_.key_buf, keyCode); }

void Form1::HScroll2_Change() {
    Command5->setText(text::kStepPrefix + numberText(std::int64_t(HScroll2->value())) +
                      text::kStepSuffix);
}

void Form1::MAX_DIS() {
    presenting_ = true;
    for (QWidget* control : presentationControls()) control->setVisible(false);
    const Qt::WindowStates current = windowState();
    state_.saved_state = current & Qt::WindowMaximized ? 2 : current & Qt::WindowMinimized ? 1 : 0;
    setWindowState(Qt::WindowNoState);
    DoEvents();
    setWindowTitle(QString());
    DoEvents();
    // Full screen shows what a wallpaper shows; a maximised window keeps panels in view.
    setWindowState(Qt::WindowFullScreen);
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void Form1::RET_DIS() {
    for (QWidget* control : presentationControls()) control->setVisible(true);
    switch (state_.saved_state) {
        case 2:
            setWindowState(Qt::WindowMaximized);
            break;
        case 1:
            setWindowState(Qt::WindowMinimized);
            break;
        default:
            setWindowState(Qt::WindowNoState);
            break;
    }
    setCaption(module_.file_name);
    presenting_ = false;
}

void Form1::waitForNextPass(qint64 untilMs, const QElapsedTimer& clock) {
    const qint64 remaining = untilMs - clock.elapsed();
    if (remaining <= 0) return;
    // Idle in the event loop; key events arriving meanwhile are latched for the next pass.
    QEventLoop idle;
    QTimer::singleShot(int(remaining), Qt::PreciseTimer, &idle, &QEventLoop::quit);
    idle.exec();
}

void Form1::Command5_Click() {
    MAX_DIS();
    key_latch_.clear(module_.key_buf);
    QElapsedTimer clock;
    clock.start();
    qint64 nextPassMs = 0;
    for (;;) {
        waitForNextPass(nextPassMs, clock);
        // A steady pace: a late pass does not make the next ones come faster.
        nextPassMs = std::max(nextPassMs + kFrameMs, clock.elapsed());
        DoEvents();
        const KeyTable keys = key_latch_.takePassView(module_.key_buf);
        const PassOutcome pass =
            adjustmentPass(keys, HScroll2->value(), state_, module_.frame_color);
        if (pass.leave) break;
        if (pass.redraw) GRF();
    }
    RET_DIS();
}

}  // namespace ordelux
