// The table of desktops: one row for each, in the order of DesktopKind.
#include "desktops/desktop_traits.h"

#include <QStringList>
#include <iterator>

#include "desktops/gsettings_desktop.h"
#include "desktops/lock_screen.h"
#include "desktops/plasma_desktop.h"
#include "desktops/wlroots_desktop.h"
#include "desktops/x11_root.h"
#include "desktops/xfconf_desktop.h"

namespace ordelux {

namespace {

// kind, --desktop names, session names, title,
// wayland, one picture for all screens, new name per change, needs screens, can span,
// wallpaper, lock screen
// clang-format off
constexpr DesktopTraits kDesktops[] = {
    {DesktopKind::Gnome, {"gnome"}, {"GNOME", "UNITY", "BUDGIE"}, "GNOME",
     false, true, false, false, true, setGnomeWallpaper, setGnomeLockScreen},
    {DesktopKind::Cinnamon, {"cinnamon"}, {"X-CINNAMON", "CINNAMON"}, "Cinnamon",
     false, true, false, false, true, setCinnamonWallpaper, setCinnamonLockScreen},
    {DesktopKind::Mate, {"mate"}, {"MATE"}, "MATE",
     false, true, false, false, true, setMateWallpaper, setMateLockScreen},
    {DesktopKind::Xfce, {"xfce"}, {"XFCE"}, "Xfce",
     false, false, false, true, true, setXfceWallpaper, nullptr},
    // Plasma shows a picture on each screen on its own and has no spanning mode.
    {DesktopKind::Plasma, {"kde", "plasma"}, {"KDE"}, "KDE Plasma",
     false, false, true, false, false, setPlasmaWallpaper, setPlasmaLockScreen},
    {DesktopKind::Sway, {"sway"}, {"SWAY"}, "sway",
     true, false, false, true, false, setWlrootsWallpaper, nullptr},
    {DesktopKind::Hyprland, {"hyprland"}, {"HYPRLAND"}, "Hyprland",
     true, false, true, true, false, setWlrootsWallpaper, nullptr},
    {DesktopKind::Wlroots, {"wlroots"}, {"RIVER", "LABWC", "WAYFIRE", "WLROOTS"}, nullptr,
     true, false, false, true, false, setWlrootsWallpaper, nullptr},
    // A bare X11 session: its root window shows the wallpaper.
    {DesktopKind::Other, {"x11"}, {}, nullptr,
     false, false, false, true, true, setRootWallpaper, nullptr},
};
// clang-format on

// Each row stands at its kind's place, so that the table is looked up by kind.
constexpr bool rowsInKindOrder() {
    for (std::size_t i = 0; i < std::size(kDesktops); ++i)
        if (std::size_t(kDesktops[i].kind) != i) return false;
    return std::size(kDesktops) == std::size_t(DesktopKind::Other) + 1;
}
static_assert(rowsInKindOrder());

}  // namespace

const DesktopTraits& traitsOf(DesktopKind desktop) { return kDesktops[std::size_t(desktop)]; }

DesktopKind desktopNamed(const QString& currentDesktop) {
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString n = name.trimmed().toUpper();
        for (const DesktopTraits& d : kDesktops)
            for (const char* session : d.sessionNames)
                if (session && n == QLatin1String(session)) return d.kind;
    }
    return DesktopKind::Other;
}

DesktopKind runningDesktop() {
    const DesktopKind named = desktopNamed(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (named != DesktopKind::Other) return named;
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK")) return DesktopKind::Sway;
    if (!qEnvironmentVariableIsEmpty("HYPRLAND_INSTANCE_SIGNATURE")) return DesktopKind::Hyprland;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return DesktopKind::Wlroots;
    return DesktopKind::Other;
}

std::optional<DesktopKind> desktopCalled(const QString& name) {
    for (const DesktopTraits& d : kDesktops)
        for (const char* option : d.optionNames)
            if (option && name.compare(QLatin1String(option), Qt::CaseInsensitive) == 0)
                return d.kind;
    return std::nullopt;
}

QString desktopNames() {
    QStringList names;
    for (const DesktopTraits& d : kDesktops)
        for (const char* option : d.optionNames)
            if (option) names << QString::fromLatin1(option);
    return names.join(QStringLiteral(", "));
}

QString desktopOptionName(DesktopKind desktop) {
    return QString::fromLatin1(traitsOf(desktop).optionNames[0]);
}

}  // namespace ordelux
