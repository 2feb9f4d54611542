// The busy cursor and the paint-only wait for a worker thread.
#include "window/busy_work.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QWidget>

namespace ordelux {

namespace {
int waiting = 0;  // nested waits: a load inside the pump of a save
}

BusyCursor::BusyCursor(QWidget& window) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (window.isVisible()) window.repaint();
}

BusyCursor::~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }

bool waitingForWorker() { return waiting > 0; }

void pumpPaintingOnly() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
}

namespace detail {

void waitPainting(const std::function<bool()>& done) {
    ++waiting;
    // Each look at the worker waits up to a frame: the window repaints at the screen's pace.
    while (!done()) pumpPaintingOnly();
    --waiting;
}

}  // namespace detail

}  // namespace ordelux
