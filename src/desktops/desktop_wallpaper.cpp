// Which desktop runs, its screens, and setting its wallpaper (and lock screen) on any of them.
#include "cli/desktop_wallpaper.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <numeric>

#include "cli/cli_words.h"
#include "cli/lock_screen.h"
#include "cli/plasma_desktop.h"
#include "cli/wlroots_desktop.h"
#include "imageio/picture_writer.h"
#include "surface/surface.h"

namespace ordelux {

namespace {

struct NamedDesktop {
    const char* name;
    DesktopKind kind;
};
// What --desktop takes: x11 is a bare X11 session's root window.
constexpr NamedDesktop kNamedDesktops[] = {
    {"gnome", DesktopKind::Gnome},     {"cinnamon", DesktopKind::Cinnamon},
    {"mate", DesktopKind::Mate},       {"xfce", DesktopKind::Xfce},
    {"kde", DesktopKind::Plasma},      {"plasma", DesktopKind::Plasma},
    {"sway", DesktopKind::Sway},       {"hyprland", DesktopKind::Hyprland},
    {"wlroots", DesktopKind::Wlroots}, {"x11", DesktopKind::Other},
};

// Left to right, then top to bottom.
bool comesFirst(const ScreenArea& a, const ScreenArea& b) {
    const QPoint p = a.rect.topLeft();
    const QPoint q = b.rect.topLeft();
    return p.x() != q.x() ? p.x() < q.x() : p.y() < q.y();
}

WlrootsCompositor compositorOf(DesktopKind desktop) {
    switch (desktop) {
        case DesktopKind::Sway:
            return WlrootsCompositor::Sway;
        case DesktopKind::Hyprland:
            return WlrootsCompositor::Hyprland;
        default:
            return WlrootsCompositor::Other;
    }
}

// The screens' pictures at their places in one picture of the screens' bounding box.
Status composeScreens(const ApplyRequest& request) {
    const QRect box = boundingBox(request.screens);
    Surface canvas(box.width(), box.height());
    if (canvas.Image().isNull())
        return Status::failure(CliWords::tr("not enough memory for a wallpaper of %1x%2")
                                   .arg(box.width())
                                   .arg(box.height()));
    canvas.fillBox(0, 0, box.width(), box.height(), request.gapColour);
    for (qsizetype i = 0; i < request.screens.size(); ++i) {
        const QImage picture(request.screenFiles[i]);
        if (picture.isNull())
            return Status::failure(CliWords::tr("cannot read back %1").arg(request.screenFiles[i]));
        const QPoint at = request.screens[i].rect.topLeft() - box.topLeft();
        canvas.PaintPicture(picture.copy(QRect(QPoint(0, 0), request.screens[i].rect.size())),
                            at.x(), at.y());
    }
    const Status saved =
        SavePicture(canvas.Image(), request.file, request.format.constData(), request.quality);
    if (!saved.ok())
        return Status::failure(
            CliWords::tr("cannot write %1: %2").arg(request.file, failureWords(saved.error)));
    return Status::success();
}

Result<QString> onPlasma(const ApplyRequest& request) {
    using R = Result<QString>;
    QStringList files{request.file};
    if (!request.screenFiles.isEmpty()) {
        // The shell's script orders Plasma's screens left to right: the files go in that order.
        QList<qsizetype> order(request.screens.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return comesFirst(request.screens[a], request.screens[b]);
        });
        files.clear();
        for (const qsizetype i : order) files << request.screenFiles[i];
    }
    const Result<PlasmaShell> shell = applyThroughPlasmaShell(files);
    if (!shell.ok()) return R::failure(shell.error);
    if (shell.value == PlasmaShell::Reached)
        return R::success(CliWords::tr("Plasma's shell (org.kde.PlasmaShell.evaluateScript)"));
    if (QSet<QString>(files.begin(), files.end()).size() > 1)
        return R::failure(CliWords::tr(
            "no Plasma shell answers on the session bus to give each screen its picture "
            "(plasma-apply-wallpaperimage sets one picture for all)"));
    ApplyRequest one = request;
    one.file = files[0];
    one.screenFiles.clear();
    return applyWallpaper(one, DesktopKind::Plasma);
}

}  // namespace

DesktopKind runningDesktop() {
    const DesktopKind named = desktopNamed(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (named != DesktopKind::Other) return named;
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK")) return DesktopKind::Sway;
    if (!qEnvironmentVariableIsEmpty("HYPRLAND_INSTANCE_SIGNATURE")) return DesktopKind::Hyprland;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return DesktopKind::Wlroots;
    return DesktopKind::Other;
}

std::optional<DesktopKind> desktopCalled(const QString& name) {
    for (const NamedDesktop& d : kNamedDesktops)
        if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0) return d.kind;
    return std::nullopt;
}

QString desktopNames() {
    QStringList names;
    for (const NamedDesktop& d : kNamedDesktops) names << QString::fromLatin1(d.name);
    return names.join(QStringLiteral(", "));
}

QString desktopTitle(DesktopKind desktop) {
    switch (desktop) {
        case DesktopKind::Gnome:
            return QStringLiteral("GNOME");
        case DesktopKind::Cinnamon:
            return QStringLiteral("Cinnamon");
        case DesktopKind::Mate:
            return QStringLiteral("MATE");
        case DesktopKind::Xfce:
            return QStringLiteral("Xfce");
        case DesktopKind::Plasma:
            return QStringLiteral("KDE Plasma");
        case DesktopKind::Sway:
            return QStringLiteral("sway");
        case DesktopKind::Hyprland:
            return QStringLiteral("Hyprland");
        case DesktopKind::Wlroots:
            return CliWords::tr("this Wayland compositor");
        case DesktopKind::Other:
            break;
    }
    return CliWords::tr("the X11 root window");
}

bool isWaylandCompositor(DesktopKind desktop) {
    return desktop == DesktopKind::Sway || desktop == DesktopKind::Hyprland ||
           desktop == DesktopKind::Wlroots;
}

bool holdsOnePictureForAllScreens(DesktopKind desktop) {
    return desktop == DesktopKind::Gnome || desktop == DesktopKind::Cinnamon ||
           desktop == DesktopKind::Mate;
}

bool needsNewNamePerChange(DesktopKind desktop) {
    return desktop == DesktopKind::Plasma || desktop == DesktopKind::Hyprland;
}

Result<QList<ScreenArea>> screensOf(DesktopKind desktop) {
    if (isWaylandCompositor(desktop)) return compositorOutputs(compositorOf(desktop));
    return desktopScreens();
}

QList<ScreenArea> leftToRight(QList<ScreenArea> screens) {
    std::stable_sort(screens.begin(), screens.end(), comesFirst);
    return screens;
}

Result<DesktopApplied> setDesktopWallpaper(const ApplyRequest& given, DesktopKind desktop) {
    using R = Result<DesktopApplied>;
    ApplyRequest request = given;
    if (!request.screenFiles.isEmpty() && request.screenFiles.size() != request.screens.size())
        return R::failure(CliWords::tr("%1 pictures for %2 screens")
                              .arg(request.screenFiles.size())
                              .arg(request.screens.size()));
    if (!request.screenFiles.isEmpty() && holdsOnePictureForAllScreens(desktop)) {
        if (const Status composed = composeScreens(request); !composed.ok())
            return R::failure(composed.error);
        request.screenFiles.clear();
        request.span = true;
    }
    const bool severalScreens = request.screens.size() > 1;
    if (request.span && severalScreens &&
        (isWaylandCompositor(desktop) || desktop == DesktopKind::Plasma))
        return R::failure(CliWords::tr("%1 cannot span one picture over several screens")
                              .arg(desktopTitle(desktop)));

    DesktopApplied applied;
    Result<QString> how;
    if (isWaylandCompositor(desktop)) {
        if (request.screens.isEmpty()) {
            const Result<QList<ScreenArea>> outputs = screensOf(desktop);
            if (!outputs.ok()) return R::failure(outputs.error);
            request.screens = outputs.value;
        }
        QList<OutputWallpaper> wallpapers;
        for (qsizetype i = 0; i < request.screens.size(); ++i)
            wallpapers.append(
                {request.screens[i].name, request.screenFiles.value(i, request.file)});
        how = showOnOutputs(wallpapers, compositorOf(desktop), applied.notes);
    } else if (desktop == DesktopKind::Plasma) {
        how = onPlasma(request);
    } else {
        how = applyWallpaper(request, desktop);
    }
    if (!how.ok()) return R::failure(how.error);
    applied.how = how.value;

    if (request.lockScreen) {
        // One picture for the lock screen: the spanned one, or the first screen's from the left.
        QString lockFile = request.file;
        if (!request.screenFiles.isEmpty()) {
            qsizetype first = 0;
            for (qsizetype i = 1; i < request.screens.size(); ++i)
                if (comesFirst(request.screens[i], request.screens[first])) first = i;
            lockFile = request.screenFiles[first];
        }
        const Status locked = setLockScreenPicture(lockFile, request.span, desktop, applied.notes);
        if (!locked.ok())
            return R::failure(CliWords::tr("the wallpaper is set, the lock screen not: %1")
                                  .arg(failureWords(locked.error)));
    }
    return R::success(applied);
}

}  // namespace ordelux
