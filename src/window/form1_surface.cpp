// Form1's ways besides its buttons: a picture named at start or dropped on the window, the
// context menu of its surface, and setting the wallpaper on the desktop.
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <QUrl>

#include "imageio/picture_writer.h"
#include "picture_ops/compose.h"
#include "placement/presets.h"
#include "window/busy_work.h"
#include "window/common_dialog.h"
#include "window/desktop_setter.h"
#include "window/failure_texts.h"
#include "window/form1.h"
#include "window/form1_work.h"
#include "window/surface_menu.h"
#include "window/texts.h"

namespace ordelux {

// ---- a picture named outside the open dialog ------------------------------------------------

bool Form1::openPicture(const QString& path) {
    if (!loadButtonUsable()) return false;
    return runCommand(CommandScope::Kind::Plain, [this, path] { loadChosenPicture(path); });
}

bool Form1::loadButtonClickable() const {
    // Disabled while a locked command runs, hidden in the adjustment mode.
    return Command3->isEnabled() && !Command3->isHidden() && !closing_;
}

bool Form1::loadButtonUsable() const { return loadButtonClickable() && !commandRunning(); }

// ---- the context menu of the surface --------------------------------------------------------

void Form1::createSurfaceMenu() {
    surface_menu_ = new SurfaceMenu(this);
    const auto entry = [this](QAction* action, auto run) {
        connect(action, &QAction::triggered, this, run);
    };
    entry(surface_menu_->screenSize, [this] { MenuScreenSize_Click(); });
    using Kind = CommandScope::Kind;
    entry(surface_menu_->fit, [this] { runCommand(Kind::BusyStep, [this] { MenuFit_Click(); }); });
    entry(surface_menu_->fill,
          [this] { runCommand(Kind::BusyStep, [this] { MenuFill_Click(); }); });
    entry(surface_menu_->revert,
          [this] { runCommand(Kind::Step, [this] { MenuRevert_Click(); }); });
    entry(surface_menu_->undo, [this] { MenuUndo_Click(); });
    entry(surface_menu_->redo, [this] { MenuRedo_Click(); });
    entry(surface_menu_->load, [this] { Command3->click(); });
    entry(surface_menu_->save, [this] { Command4->click(); });
    entry(surface_menu_->setWallpaper,
          [this] { runCommand(Kind::Plain, [this] { MenuSetWallpaper_Click(); }); });
    setAcceptDrops(true);
}

void Form1::contextMenuEvent(QContextMenuEvent* event) {
    if (!loadButtonUsable()) {
        event->ignore();
        return;
    }
    showSurfaceMenu(event->globalPos());
}

void Form1::showSurfaceMenu(QPoint globalPos) {
    // Offered exactly when the load could be: not under the lock, not in the adjustment mode.
    if (!loadButtonUsable()) return;
    surface_menu_->prepare({screenPixels(), loaded_.has(), history_.canUndo(), history_.canRedo(),
                            Command4->isEnabled()});
    surface_menu_->popup(globalPos);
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

// ---- the wallpaper on this desktop ----------------------------------------------------------

// The wallpaper the save would write, kept under the user's data folder and set on the desktop
// by the command line's own desktop code.
void Form1::MenuSetWallpaper_Click() {
    if (!loaded_.has()) return;
    const QString file = windowWallpaperPath();
    auto busy = std::make_shared<BusyCursor>(*this);
    runCommandWork(
        [placed = state_, file] {
            return writeWindowWallpaper(composeWallpaper(placed.img, placed.scr_w, placed.scr_h,
                                                         placed.pos_x, placed.pos_y),
                                        file);
        },
        [this, file, busy](Status written) mutable {
            Result<QString> applied;
            if (written.ok()) applied = set_on_desktop_(file);
            busy.reset();
            if (!written.ok()) {
                dialog_.showError(
                    text::kMenuSetWallpaper,
                    text::kWallpaperNotWritten.arg(file, text::failureText(written.error)));
                return;
            }
            if (!applied.ok()) {
                dialog_.showError(
                    text::kMenuSetWallpaper,
                    text::kWallpaperNotSet.arg(file, text::failureText(applied.error)));
                return;
            }
            Label1->setText(text::kWallpaperSet);
        });
}

// ---- pictures dropped on the window ---------------------------------------------------------

// An entering drag is judged as each move over the window is.
void Form1::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void Form1::dragMoveEvent(QDragMoveEvent* event) {
    if (loadButtonClickable() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Form1::dropEvent(QDropEvent* event) {
    if (!loadButtonClickable() || !event->mimeData()->hasUrls() ||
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
    // Dropped while a load or a save runs (its decode or write on a worker): loaded after it.
    if (commandRunning() && loadButtonClickable()) {
        afterCommand([this, urls, where] { openDropped(urls, where); });
        return;
    }
    if (!loadButtonUsable()) return;
    const QUrl& first = urls.first();
    if (!first.isLocalFile()) {
        dialog_.showError(text::kLoadFailedTitle,
                          text::kLoadFailed.arg(first.toDisplayString(), text::kNotLocalFile));
        return;
    }
    const int count = int(urls.size());
    runCommand(CommandScope::Kind::Plain, [this, path = first.toLocalFile(), count, where] {
        loadChosenPicture(path, [this, count, where] {
            if (count > 1)
                QToolTip::showText(mapToGlobal(where), text::kFirstOfSeveral.arg(count), this);
        });
    });
}

}  // namespace ordelux
