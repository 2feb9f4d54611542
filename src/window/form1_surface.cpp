// Form1's ways besides its buttons: a picture named at start or dropped on the window, and the
// context menu of its surface.
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <QUrl>

#include "placement/presets.h"
#include "window/common_dialog.h"
#include "window/form1.h"
#include "window/surface_menu.h"
#include "window/texts.h"

namespace ordelux {

// ---- a picture named outside the open dialog ------------------------------------------------

bool Form1::openPicture(const QString& path) {
    if (!loadButtonUsable()) return false;
    return loadChosenPicture(path);
}

bool Form1::loadButtonUsable() const {
    // Disabled while a locked command runs, hidden in the adjustment mode.
    return Command3->isEnabled() && !Command3->isHidden();
}

// ---- the context menu of the surface --------------------------------------------------------

void Form1::createSurfaceMenu() {
    surface_menu_ = new SurfaceMenu(this);
    connect(surface_menu_->screenSize, &QAction::triggered, this, &Form1::MenuScreenSize_Click);
    connect(surface_menu_->fit, &QAction::triggered, this, &Form1::MenuFit_Click);
    connect(surface_menu_->fill, &QAction::triggered, this, &Form1::MenuFill_Click);
    connect(surface_menu_->revert, &QAction::triggered, this, &Form1::MenuRevert_Click);
    setAcceptDrops(true);
}

void Form1::contextMenuEvent(QContextMenuEvent* event) {
    // Offered exactly when the load could be: not under the lock, not in the adjustment mode.
    if (!loadButtonUsable()) {
        event->ignore();
        return;
    }
    surface_menu_->prepare(screenPixels(), loaded_.has());
    surface_menu_->popup(event->globalPos());
}

QSize Form1::screenPixels() const {
    const QScreen* where = screen();
    if (!where) return QSize(state_.scr_w, state_.scr_h);
    return screenPixelSize(where->geometry().size(), where->devicePixelRatio());
}

// Like a preset: the target and Label2 change, the preview waits for the next redraw.
void Form1::MenuScreenSize_Click() { setTarget(screenTarget(screenPixels())); }

void Form1::MenuFit_Click() {
    if (loaded_.has()) scaleToFrame(Scaling::Fit, text::kMenuFit);
}
void Form1::MenuFill_Click() {
    if (loaded_.has()) scaleToFrame(Scaling::Fill, text::kMenuFill);
}

void Form1::MenuRevert_Click() {
    if (!loaded_.has()) return;
    loaded_.revert(state_);
    GRF();
}

// ---- pictures dropped on the window ---------------------------------------------------------

// An entering drag is judged as each move over the window is.
void Form1::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void Form1::dragMoveEvent(QDragMoveEvent* event) {
    if (loadButtonUsable() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Form1::dropEvent(QDropEvent* event) {
    if (!loadButtonUsable() || !event->mimeData()->hasUrls() ||
        event->mimeData()->urls().isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drag's source waits for the drop to end: load after it, when a message may block.
    QMetaObject::invokeMethod(
        this,
        [this, urls = event->mimeData()->urls(), where = event->position().toPoint()] {
            openDropped(urls, where);
        },
        Qt::QueuedConnection);
}

void Form1::openDropped(const QList<QUrl>& urls, QPoint where) {
    if (!loadButtonUsable()) return;
    const QUrl& first = urls.first();
    if (!first.isLocalFile()) {
        dialog_.showError(text::kLoadFailedTitle,
                          text::kLoadFailed.arg(first.toDisplayString(), text::kNotLocalFile));
        return;
    }
    if (!openPicture(first.toLocalFile()) || urls.size() == 1) return;
    QToolTip::showText(mapToGlobal(where), text::kFirstOfSeveral.arg(urls.size()), this);
}

}  // namespace ordelux
