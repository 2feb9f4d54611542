// Form1's full-screen presentation and the keyboard adjustment mode with its keys.
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>

#include "placement/key_adjustment.h"
#include "window/adjustment_mode.h"
#include "window/event_pump.h"
#include "window/form1.h"
#include "window/texts.h"
#include "workspace/number_text.h"

namespace ordelux {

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

void Form1::Form_KeyDown(int keyCode) { adjustment_->keyDown(keyCode); }
void Form1::Form_KeyUp(int keyCode) { adjustment_->keyUp(keyCode); }

void Form1::HScroll2_Change() {
    Command5->setText(text::kStepPrefix + numberText(std::int64_t(HScroll2->value())) +
                      text::kStepSuffix);
}

void Form1::MAX_DIS() {
    presenting_ = true;
    for (QWidget* control : presentationControls()) control->setVisible(false);
    const Qt::WindowStates current = windowState();
    saved_state = current & Qt::WindowMaximized ? 2 : current & Qt::WindowMinimized ? 1 : 0;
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
    switch (saved_state) {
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

// The mode begins here and runs on, pass after pass, once the handler has returned; the
// command (one undo step) lasts until a pass leaves.
void Form1::Command5_Click() {
    MAX_DIS();
    if (closing_) return;  // closed in one of its pumps
    adjusting_command_ = holdCommand();
    adjustment_->start();
}

void Form1::endAdjustment() {
    RET_DIS();
    adjusting_command_.reset();
}

}  // namespace ordelux
