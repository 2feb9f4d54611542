// The screens of the display, from Qt, and whether a display can be had at all.
#include "desktops/screens.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "desktops/desktop_error.h"

namespace ordelux {

// Tests the X display with a connection of its own, turns Qt's screens into rectangles in physical
// pixels, and supplies the ordering, bounding box and file name rules for working with them. The
// display test needs no Qt application object, so it can run before one is made; reading the
// screens needs one. The remaining functions work on their arguments alone.
Status displayCanBeOpened() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool x11 = platform.startsWith(QLatin1String("xcb")) ||
                     (platform.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (!x11) return Status::success();  // another platform of Qt's: it reports for itself
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) return Status::failure(DesktopError::NoDisplaySet);
    // xcb_connect returns an object even when it fails, and that object must be disconnected too.
    // So the error is read first and the disconnect is done on both paths.
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) {
        Failure why(DesktopError::DisplayNotOpened);
        why.detail = QString::fromLocal8Bit(display);
        return Status::failure(why);
    }
    return Status::success();
}

Result<QList<ScreenArea>> desktopScreens() {
    using R = Result<QList<ScreenArea>>;
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (screens.isEmpty() || !primary) return R::failure(DesktopError::NoScreen);
    screens.removeAll(primary);
    screens.prepend(primary);
    QList<ScreenArea> areas;
    for (const QScreen* screen : screens) {
        // Qt keeps a screen's position in the desktop's pixels and scales only its size.
        const QRect logical = screen->geometry();
        // At a ratio of 1.5 a logical size of 1707 x 960 becomes 2561 x 1440, as 2560.5 is rounded
        // up and not cut. The top left corner is passed on unscaled.
        const qreal ratio = screen->devicePixelRatio();
        const QSize physical(int(std::lround(logical.width() * ratio)),
                             int(std::lround(logical.height() * ratio)));
        areas.append({screen->name(), QRect(logical.topLeft(), physical)});
    }
    return R::success(areas);
}

QRect boundingBox(const QList<ScreenArea>& screens) {
    QRect box;
    // Uniting with a null rectangle gives the other one, so the first screen sets the box; an
    // empty list leaves it null.
    for (const ScreenArea& screen : screens) box = box.united(screen.rect);
    return box;
}

bool comesFirstLeftToRight(const ScreenArea& a, const ScreenArea& b) {
    const QPoint p = a.rect.topLeft();
    const QPoint q = b.rect.topLeft();
    // Screens with the same corner, such as mirrored ones, compare as neither first, which sorting
    // requires; the stable sorts then keep their given order.
    return p.x() != q.x() ? p.x() < q.x() : p.y() < q.y();
}

QList<ScreenArea> leftToRight(QList<ScreenArea> screens) {
    std::stable_sort(screens.begin(), screens.end(), comesFirstLeftToRight);
    return screens;
}

// A dot at the start is replaced so that the part does not begin like a hidden file, and a slash
// so that it stays one path component: ".a/b" becomes "_a_b". Different names can end up the same:
// "A B" and "A/B" both give "A_B".
QString fileNamePart(const QString& screenName) {
    QString part;
    for (const QChar c : screenName)
        part += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
                 (c == QLatin1Char('.') && !part.isEmpty()))
                    ? c
                    : QLatin1Char('_');
    return part.isEmpty() ? QStringLiteral("screen") : part;
}

}  // namespace ordelux
