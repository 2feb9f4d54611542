// The window program's identity on the desktop: the desktop entry it belongs to, and its icon.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace ordelux {

// The icon files that came with the program in programDir, largest last: those installed beside
// it (PREFIX/share/icons/hicolor/NxN/apps below PREFIX/bin), else, when it runs from the build
// folder, the build's own (buildIcons, relative to programDir). Empty when neither is there.
QStringList ownIconFiles(const QString& programDir, const QString& appId,
                         const QString& buildIcons);

// The program's own icon files, else the icon theme's icon of that name.
QIcon ownIcon(const QString& programDir, const QString& appId, const QString& buildIcons);

// Names the application after its desktop entry (the Wayland app id, the X11 window class) and
// gives every window its icon. Called once the application object exists, before any window.
void applyDesktopIdentity();

}  // namespace ordelux
