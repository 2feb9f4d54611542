// The context menu of the window's surface: the screen's own size, fit, fill and revert.
#pragma once

#include <QMenu>
#include <QSize>

namespace ordelux {

class SurfaceMenu : public QMenu {
    Q_OBJECT
  public:
    explicit SurfaceMenu(QWidget* parent);

    // Before each showing: the screen's size in the first entry; the entries that work on a
    // picture are enabled only once one has been loaded, like the commands.
    void prepare(QSize screenPixels, bool pictureLoaded);

    QAction* screenSize = nullptr;
    QAction* fit = nullptr;
    QAction* fill = nullptr;
    QAction* revert = nullptr;
};

}  // namespace ordelux
