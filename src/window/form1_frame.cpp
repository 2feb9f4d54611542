// Form1's frame and size: the place at start, the minimum size, the window manager's frame,
// the preview's backing and its painting, the maximise button.
#include <QLabel>
#include <QMoveEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "window/form1.h"
#include "window/form1_measures.h"
#include "window/texts.h"
#include "window/window_frame.h"

namespace ordelux {

using namespace form1_measures;

QMargins Form1::frameMargins() const {
    // Asked of the window each time: a widget keeps the frame it saw last until it is moved, and
    // the window manager tells the frame without moving the window.
    const QWindow* handle = windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QSize Form1::outerSize() const { return size().grownBy(frameMargins()); }

void Form1::setOuterSize(int width, int height) {
    resize(QSize(width, height).shrunkBy(frameMargins()));
}

void Form1::placeAtStart() {
    if (windowState() != Qt::WindowNoState) return;
    const QMargins frame = frameMargins();
    QRect inside(QPoint(), QSize(kMinimumOuterWidth, kMinimumOuterHeight).shrunkBy(frame));
    if (const QScreen* where = screen()) {
        const QRect available = where->availableGeometry();
        inside.moveTopLeft(
            QPoint(available.x() + (available.width() - kMinimumOuterWidth) / 2 + frame.left(),
                   available.y() + (available.height() - kMinimumOuterHeight) / 2 + frame.top()));
    } else {
        inside.moveTopLeft(geometry().topLeft());
    }
    setGeometry(inside);
    placed_frame_ = frame;
    placed_at_ = geometry().topLeft();
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_once_) return;
    shown_once_ = true;
    // The hints are read when the window is mapped, which follows this event.
    askForFrameWithoutButtons(windowHandle());
    placeAtStart();
    centring_ = true;
}

void Form1::followFrame() {
    if (windowState() != Qt::WindowNoState) {
        centring_ = false;
        return;
    }
    // The minimum is the outer size: the window manager is told what it leaves for the inside.
    const QMargins frame = frameMargins();
    const QSize inside = QSize(kMinimumOuterWidth, kMinimumOuterHeight).shrunkBy(frame);
    if (minimumSize() != inside) setMinimumSize(inside);
    // The frame is known only once the window manager has put it around the window: the window
    // is placed again then, unless the user has moved it meanwhile.
    if (!centring_ || frame == placed_frame_) return;
    centring_ = false;
    if (geometry().topLeft() == placed_at_) placeAtStart();
}

bool Form1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // Run once Qt itself has read the new frame.
    if (isFrameExtentsChange(eventType, message)) QTimer::singleShot(0, this, &Form1::followFrame);
    return QWidget::nativeEvent(eventType, message, result);
}

void Form1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    followFrame();
}

void Form1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A window manager that still offers a maximise or a restore: Command11 names what it will do.
    if (event->type() == QEvent::WindowStateChange && !presenting_)
        Command11->setText(windowState() & Qt::WindowMaximized ? text::kNormal : text::kMaximise);
    // A window manager framing a window hands it the focus next: the frame is known by then.
    if (event->type() == QEvent::ActivationChange && centring_)
        QTimer::singleShot(0, this, &Form1::followFrame);
}

void Form1::setCaption(const QString& caption) {
    // Qt reads "[*]" in a title as the place of a modification mark; doubled, it shows as typed.
    setWindowTitle(QString(caption).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

void Form1::Form_Resize() {
    // The minimum applies to a window in the normal state.
    if (windowState() == Qt::WindowNoState) {
        if (outerSize().height() < kMinimumOuterHeight)
            setOuterSize(outerSize().width(), kMinimumOuterHeight);
        if (outerSize().width() < kMinimumOuterWidth)
            setOuterSize(kMinimumOuterWidth, outerSize().height());
    }
    ProgressBar1->resize(outerSize().width() - kStatusWidthMargin, ProgressBar1->height());
    Label1->setFixedWidth(outerSize().width() - kStatusWidthMargin);
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    growPreviewToScreen();
    followFrame();
    Form_Resize();
}

void Form1::growPreviewToScreen() {
    // One pixel of the backing is one pixel of the screen; it spans the whole screen so that
    // the full-screen presentation shows the preview at once.
    const qreal ratio = devicePixelRatioF();
    QSize logical = size();
    if (const QScreen* where = screen()) logical = logical.expandedTo(where->geometry().size());
    preview_.growTo(int(std::ceil(logical.width() * ratio)),
                    int(std::ceil(logical.height() * ratio)));
}

void Form1::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The scale the painter really has: just after the screen's scale changes, Qt's Wayland
    // backing store may still be at the old one while devicePixelRatioF() tells the new.
    const qreal ratio = painter.deviceTransform().m11();
    if (ratio != devicePixelRatioF()) repaintOnceScaled();
    const QRect area = event->rect();
    painter.fillRect(area, Qt::black);
    const QRectF source(area.x() * ratio, area.y() * ratio, area.width() * ratio,
                        area.height() * ratio);
    painter.drawImage(QRectF(area), preview_.backing(), source);
}

void Form1::Command11_Click() {
    if (windowState() & Qt::WindowMaximized) {
        setWindowState(Qt::WindowNoState);
        Command11->setText(text::kMaximise);
    } else {
        setWindowState(Qt::WindowMaximized);
        Command11->setText(text::kNormal);
    }
}

}  // namespace ordelux
