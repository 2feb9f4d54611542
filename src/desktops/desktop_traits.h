// What each desktop can do, in one table: its names, its kind of session, how it takes a
// wallpaper. Callers ask the table rather than naming desktops.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "desktops/desktop_request.h"

namespace ordelux {

struct DesktopTraits {
    DesktopKind kind;
    // What --desktop takes (any case); the first is the desktop's own name in codes' details.
    std::array<const char*, 2> optionNames;
    // How XDG_CURRENT_DESKTOP names it, in upper case.
    std::array<const char*, 4> sessionNames;
    // How messages name it; none where the faces word it ("the X11 root window").
    const char* title;
    bool wayland;
    // GNOME, Cinnamon and MATE keep one picture for all monitors: one per monitor is composed.
    bool onePictureForAllScreens;
    // Plasma and hyprpaper show the picture they once read for a path again: a change needs a
    // new file name.
    bool newNamePerChange;
    // Its wallpaper is laid out by the screens (the root window, Xfce's backdrops, the outputs).
    bool needsScreens;
    // It shows one picture over several screens.
    bool canSpan;
    WallpaperSetter apply;
    // None: the desktop keeps no lock-screen picture of its own.
    LockScreenSetter lockScreen;

    bool hasLockScreen() const { return lockScreen != nullptr; }
};

const DesktopTraits& traitsOf(DesktopKind desktop);

// The desktop XDG_CURRENT_DESKTOP names (a list separated by ':', the first known one wins).
DesktopKind desktopNamed(const QString& currentDesktop);
// The desktop of this session: the first name XDG_CURRENT_DESKTOP gives that is known, else
// sway's or Hyprland's socket (SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE), else any Wayland
// display (another wlroots compositor), else the X11 root window.
DesktopKind runningDesktop();
// The desktop ordelux-cli's --desktop NAME names (any case), or none.
std::optional<DesktopKind> desktopCalled(const QString& name);
// The names --desktop takes, for its help and its usage error.
QString desktopNames();
// The desktop's own --desktop name, as a code's detail names it.
QString desktopOptionName(DesktopKind desktop);

}  // namespace ordelux
