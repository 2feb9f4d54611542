// Setting Xfce's backdrops through xfconf-query, run with its arguments, never by a shell.
#include "desktops/xfconf_desktop.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "desktops/desktop_programs.h"

namespace ordelux {

// Lists the channel's properties once, turns them into a set of backdrops each paired with an
// absolute picture path, then writes those backdrops one by one. What the listing holds decides
// twice: which backdrops are reused, and whether a write must create its property. The first
// failed write ends the run with its error, and backdrops written before it keep their new
// picture.
Result<DesktopApplied> setXfceWallpaper(const ApplyRequest& request, DesktopKind) {
    using R = Result<DesktopApplied>;
    const QString tool = QStringLiteral("xfconf-query");
    const QString channel = QStringLiteral("xfce4-desktop");
    const Result<QString> listed =
        runProgram(tool, {QStringLiteral("-c"), channel, QStringLiteral("-l")});
    // A channel that does not exist yet lists nothing and fails; the properties are made below.
    const QStringList properties =
        listed.ok() ? listed.value.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    // Group 1 is the prefix that other properties are built on, group 2 the monitor:
    // /backdrop/screen0/monitorHDMI-1/workspace2/last-image gives
    // /backdrop/screen0/monitorHDMI-1/workspace2 and HDMI-1. Matching last-image alone takes a
    // backdrop once, however many other properties it has.
    static const QRegularExpression image(
        QStringLiteral("^(/backdrop/screen\\d+/monitor([^/]+)/workspace\\d+)/last-image$"));
    struct Backdrop {
        QString prefix;
        QString monitor;
        QString path;
        // True for a backdrop made here, which then gets a style as well; one Xfce already keeps
        // holds on to its own style unless the picture is spanned.
        bool fresh = false;
    };
    QList<Backdrop> existing;
    for (const QString& property : properties) {
        const auto match = image.match(property.trimmed());
        if (match.hasMatch()) existing.append({match.captured(1), match.captured(2), {}, false});
    }
    const auto freshFor = [](const QString& monitor, const QString& path) {
        return Backdrop{QStringLiteral("/backdrop/screen0/monitor%1/workspace0").arg(monitor),
                        monitor, path, true};
    };
    QList<Backdrop> backdrops;
    if (request.screenFiles.isEmpty()) {
        // The path is stored for another process to read, so it must not depend on this one's
        // working directory.
        const QString path = QFileInfo(request.file).absoluteFilePath();
        for (const Backdrop& b : existing) backdrops.append({b.prefix, b.monitor, path, false});
        if (backdrops.isEmpty())
            for (const ScreenArea& screen : request.screens)
                backdrops << freshFor(screen.name, path);
        // Reached when nothing was listed and the request names no screens, so that at least one
        // backdrop is written.
        if (backdrops.isEmpty()) backdrops << freshFor(QStringLiteral("0"), path);
    } else {
        // Each screen's picture on every workspace of its monitor, or on a new backdrop.
        for (qsizetype i = 0; i < request.screens.size(); ++i) {
            const QString& name = request.screens[i].name;
            const QString path = QFileInfo(request.screenFiles.value(i)).absoluteFilePath();
            bool found = false;
            for (const Backdrop& b : existing)
                if (b.monitor == name) {
                    backdrops.append({b.prefix, b.monitor, path, false});
                    // The search goes on after a match, since a monitor has one entry per
                    // workspace.
                    found = true;
                }
            if (!found) backdrops << freshFor(name, path);
        }
    }
    // xfconf-query creates a property only with -n and a type; a listed one is just given its new
    // value.
    const auto set = [&](const QString& property, const QString& type, const QString& value) {
        QStringList arguments{QStringLiteral("-c"), channel, QStringLiteral("-p"), property};
        if (!properties.contains(property))
            arguments << QStringLiteral("-n") << QStringLiteral("-t") << type;
        return runProgram(tool, arguments << QStringLiteral("-s") << value);
    };
    for (const Backdrop& b : backdrops) {
        const Result<QString> done =
            set(b.prefix + QStringLiteral("/last-image"), QStringLiteral("string"), b.path);
        if (!done.ok()) return R::failure(done.error);
        // Xfce's styles: 5 zoomed (for a new entry), 6 spanning.
        if (request.span || b.fresh) {
            const Result<QString> style =
                set(b.prefix + QStringLiteral("/image-style"), QStringLiteral("int"),
                    request.span ? QStringLiteral("6") : QStringLiteral("5"));
            if (!style.ok()) return R::failure(style.error);
        }
    }
    DesktopApplied applied;
    applied.way = WallpaperWay::Xfconf;
    applied.detail = channel;
    // Counts backdrops, not screens: one monitor with four workspaces adds four.
    applied.count = backdrops.size();
    return R::success(applied);
}

}  // namespace ordelux
