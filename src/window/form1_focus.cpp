// Form1 for the keyboard alone and for assistive technology: the tab order, the focus frame,
// the keys a focused control must pass on; and the screen's scale followed as it changes.
#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QWindow>

#include "window/accessible_controls.h"
#include "window/form1.h"
#include "window/form1_measures.h"
#include "window/texts.h"

namespace ordelux {

using namespace form1_measures;

QList<QWidget*> Form1::focusOrder() const {
    // Reading order: the top row left to right, the slider, then the rows below.
    return {Command11, Command7, Command3, Command4, Slider1,   Command1, Command2,
            Command6,  Command5, HScroll2, Command8, Command10, Command9, HScroll1};
}

void Form1::setUpKeyboardReach() {
    const QList<QWidget*> order = focusOrder();
    for (QWidget* control : order) {
        // A click does not take the focus away from where the keyboard left it.
        control->setFocusPolicy(Qt::TabFocus);
        control->installEventFilter(this);
        if (auto* button = qobject_cast<QPushButton*>(control)) button->setAutoDefault(true);
    }
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    Slider1->setAccessibleName(text::kSliderName);
    ProgressBar1->setAccessibleName(text::kProgressName);
    HScroll2->setAccessibleName(text::kStepScrollName);
    HScroll1->setAccessibleName(text::kToleranceScrollName);

    // The style's own focus marks are faint or missing on sliders and scroll bars: one frame in
    // the highlight colour follows the focus, drawn outside the control over the black surface.
    focus_frame_ = new QFocusFrame(this);
    QPalette frame = focus_frame_->palette();
    frame.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    focus_frame_->setPalette(frame);
    // Bound to the frame, not to Form1: the focus moves while the window is being destroyed.
    connect(qApp, &QApplication::focusChanged, focus_frame_,
            [frame = focus_frame_, controls = order](QWidget*, QWidget* now) {
                frame->setWidget(controls.contains(now) ? now : nullptr);
            });
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (!isKey || watched == this) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The adjustment mode reads every key, whatever has the focus.
    if (presenting_) {
        if (event->type() == QEvent::KeyPress)
            keyPressEvent(key);
        else
            keyReleaseEvent(key);
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    // The window's shortcuts come before what a focused control would make of the key.
    if (runShortcut(QKeySequence(key->keyCombination()))) return true;
    // Qt's scroll bars take their controls inverted, for the wheel: Left would raise the value.
    auto* bar = qobject_cast<QScrollBar*>(watched);
    if (bar && key->modifiers() == Qt::NoModifier &&
        (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
        bar->triggerAction(key->key() == Qt::Key_Right ? QAbstractSlider::SliderSingleStepAdd
                                                       : QAbstractSlider::SliderSingleStepSub);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the screen's scale ---------------------------------------------------------------------

void Form1::followPixelRatio() {
    if (!followed_window_ && windowHandle()) {
        followed_window_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &Form1::followScreen);
        followScreen(windowHandle()->screen());
    }
    const qreal ratio = devicePixelRatioF();
    if (ratio == followed_ratio_) return;
    followed_ratio_ = ratio;
    scale_repaint_tries_ = 0;
    scale_window_remade_ = false;
    // The backing is in device pixels: a larger ratio needs more of them for the same window.
    growPreviewToScreen();
    update();
}

void Form1::repaintOnceScaled() {
    // Qt 6.4's Wayland window keeps the buffer scale it was made with when its output changes
    // scale: after a few repaints in vain the native window is made anew, at the new scale.
    constexpr int kRepaintsBeforeRemaking = 3;
    constexpr int kTries = 20;
    if (scale_repaints_pending_ || ++scale_repaint_tries_ > kTries) return;
    scale_repaints_pending_ = true;
    QTimer::singleShot(kFrameMs * 3, this, [this] {
        scale_repaints_pending_ = false;
        // Never under a dialog or a menu, whose native windows hang on this one.
        if (scale_repaint_tries_ >= kRepaintsBeforeRemaking && !scale_window_remade_ &&
            !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) {
            scale_window_remade_ = true;
            remakeNativeWindow();
        } else {
            update();
        }
    });
}

void Form1::remakeNativeWindow() {
    const QRect where = geometry();
    const bool wasActive = isActiveWindow();
    hide();
    windowHandle()->destroy();
    // The state (maximised, full screen) is the widget's and comes back with it.
    if (windowState() == Qt::WindowNoState) setGeometry(where);
    show();
    if (wasActive) activateWindow();
}

void Form1::followScreen(QScreen* screen) {
    disconnect(followed_screen_);
    disconnect(followed_screen_dpi_);
    if (screen) {
        followed_screen_ =
            connect(screen, &QScreen::geometryChanged, this, &Form1::followPixelRatio);
        followed_screen_dpi_ =
            connect(screen, &QScreen::logicalDotsPerInchChanged, this, &Form1::followPixelRatio);
    }
    followPixelRatio();
}

bool Form1::event(QEvent* event) {
    // Qt 6.4 has no event of its own for a new device pixel ratio: a change of screen says it,
    // and a ratio changed on the same screen shows at the latest in the next paint.
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::Paint ||
        event->type() == QEvent::Show)
        followPixelRatio();
    return QWidget::event(event);
}

}  // namespace ordelux
