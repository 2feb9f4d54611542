// The context menu of the window's surface.
#include "window/surface_menu.h"

#include "placement/presets.h"
#include "window/texts.h"

namespace ordelux {

SurfaceMenu::SurfaceMenu(QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("SurfaceMenu"));
    const auto entry = [this](QAction*& action, const char* name, const QString& caption) {
        action = addAction(caption);
        action->setObjectName(QLatin1String(name));
    };
    entry(screenSize, "ScreenSizeEntry", text::kMenuScreenSize.arg(QString()));
    entry(fit, "FitEntry", text::kMenuFit);
    entry(fill, "FillEntry", text::kMenuFill);
    entry(revert, "RevertEntry", text::kMenuRevert);
}

void SurfaceMenu::prepare(QSize screenPixels, bool pictureLoaded) {
    screenSize->setText(
        text::kMenuScreenSize.arg(sizeCaption(screenPixels.width(), screenPixels.height())));
    fit->setEnabled(pictureLoaded);
    fill->setEnabled(pictureLoaded);
    revert->setEnabled(pictureLoaded);
}

}  // namespace ordelux
