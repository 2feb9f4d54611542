// The context menu of the window's surface.
#include "window/surface_menu.h"

#include "placement/presets.h"
#include "window/command_keys.h"
#include "window/texts.h"

namespace ordelux {

// Creates the menu's actions once, in the order they show, and later only adjusts them. Each call
// of the helper fills one of the public QAction pointers, which the window connects to its own
// handlers, so the menu itself carries out no command. prepare() then brings caption and enabled
// states up to date from a snapshot the window passes before each popup.
SurfaceMenu::SurfaceMenu(QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("SurfaceMenu"));
    // The pointer is taken by reference, so one call both adds the entry and sets the member.
    const auto entry = [this](QAction*& action, const char* name, const QString& caption,
                              const QList<QKeySequence>& keys = {}) {
        action = addAction(caption);
        action->setObjectName(QLatin1String(name));
        // Shown beside the entry; the window answers the keys itself, so here they act only
        // while the menu is open.
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
    };
    entry(screenSize, "ScreenSizeEntry", text::kMenuScreenSize.arg(QString()));
    entry(fit, "FitEntry", text::kMenuFit);
    entry(fill, "FillEntry", text::kMenuFill);
    entry(revert, "RevertEntry", text::kMenuRevert);
    addSeparator();
    entry(undo, "UndoEntry", text::kMenuUndo, command_keys::kUndo);
    entry(redo, "RedoEntry", text::kMenuRedo, command_keys::kRedo);
    addSeparator();
    entry(load, "LoadEntry", text::kLoad, command_keys::kLoad);
    entry(save, "SaveEntry", text::kSave, command_keys::kSave);
    entry(setWallpaper, "SetWallpaperEntry", text::kMenuSetWallpaper);
}

void SurfaceMenu::prepare(const SurfaceMenuState& state) {
    // Built from the template each time, as the text on show has no %1 left to replace.
    screenSize->setText(text::kMenuScreenSize.arg(
        sizeCaption(state.screenPixels.width(), state.screenPixels.height())));
    fit->setEnabled(state.pictureLoaded);
    fill->setEnabled(state.pictureLoaded);
    revert->setEnabled(state.pictureLoaded);
    undo->setEnabled(state.canUndo);
    redo->setEnabled(state.canRedo);
    // Saving follows its own flag, not pictureLoaded; the load entry needs none, as the window
    // opens the menu only while loading is possible.
    save->setEnabled(state.canSave);
    setWallpaper->setEnabled(state.pictureLoaded);
}

}  // namespace ordelux
