// The busy cursor and the input refused while a worker runs.
#include "window/busy_work.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace ordelux {

// repaint() paints before it returns, where update() would wait for an event loop that the coming
// work may hold up.
BusyCursor::BusyCursor(QWidget& window) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (window.isVisible()) window.repaint();
}

BusyCursor::~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }

InputRefusal::InputRefusal(QWidget& window, QWidget* passing)
    : window_(&window), passing_(passing) {
    // On the application: a control's own filters and handlers come after it.
    QCoreApplication::instance()->installEventFilter(this);
}

// The application object may already be gone at shutdown, and instance() is then null.
InputRefusal::~InputRefusal() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

namespace {
// Key releases, mouse moves, paints and resizes fall to the default and go through.
bool startsSomething(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            return true;
        default:
            return false;
    }
}
}  // namespace

// True ends the event here, false passes it on. The filter sees the events of the whole
// application, so the cheap type test comes first. isAncestorOf() is false across windows, so a
// dialog opened over the window still takes its input.
bool InputRefusal::eventFilter(QObject* receiver, QEvent* event) {
    if (!startsSomething(event->type()) || !receiver->isWidgetType() || !window_) return false;
    auto* widget = static_cast<QWidget*>(receiver);
    if (widget != window_ && !window_->isAncestorOf(widget)) return false;
    if (passing_ && (widget == passing_ || passing_->isAncestorOf(widget))) return false;
    return true;
}

}  // namespace ordelux
