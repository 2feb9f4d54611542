// The screens of the display, from Qt, and whether a display can be had at all.
#include "cli/screens.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "cli/cli_words.h"

namespace ordelux {

QString displayProblem() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool x11 = platform.startsWith(QLatin1String("xcb")) ||
                     (platform.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (!x11) return {};  // another platform of Qt's: it reports for itself
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return CliWords::tr("no display to take the screens from (DISPLAY is not set)");
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        return CliWords::tr("cannot open the display %1").arg(QString::fromLocal8Bit(display));
    return {};
}

Result<QList<ScreenArea>> desktopScreens() {
    using R = Result<QList<ScreenArea>>;
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (screens.isEmpty() || !primary) return R::failure(CliWords::tr("the display has no screen"));
    screens.removeAll(primary);
    screens.prepend(primary);
    QList<ScreenArea> areas;
    for (const QScreen* screen : screens) {
        // Qt keeps a screen's position in the desktop's pixels and scales only its size.
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        const QSize physical(int(std::lround(logical.width() * ratio)),
                             int(std::lround(logical.height() * ratio)));
        areas.append({screen->name(), QRect(logical.topLeft(), physical)});
    }
    return R::success(areas);
}

QRect boundingBox(const QList<ScreenArea>& screens) {
    QRect box;
    for (const ScreenArea& screen : screens) box = box.united(screen.rect);
    return box;
}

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
