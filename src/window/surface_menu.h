// The context menu of the window's surface: the screen's own size, fit, fill and revert, undo
// and redo, load and save, and setting the wallpaper, each with its shortcut where it has one.
#pragma once

#include <QMenu>
#include <QSize>

namespace ordelux {

// What decides which entries can be chosen at a showing.
struct SurfaceMenuState {
    QSize screenPixels;
    bool pictureLoaded = false;
    bool canUndo = false;
    bool canRedo = false;
    bool canSave = false;
};

class SurfaceMenu : public QMenu {
    Q_OBJECT
  public:
    explicit SurfaceMenu(QWidget* parent);

    // Before each showing: the screen's size in the first entry; the entries that work on a
    // picture are enabled only once one has been loaded, like the commands.
    void prepare(const SurfaceMenuState& state);

    QAction* screenSize = nullptr;
    QAction* fit = nullptr;
    QAction* fill = nullptr;
    QAction* revert = nullptr;
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* load = nullptr;
    QAction* save = nullptr;
    QAction* setWallpaper = nullptr;
};

}  // namespace ordelux
