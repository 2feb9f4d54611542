// Why a wallpaper did not reach the desktop, or what the user should know of how it did: the
// codes of the desktops wing, each with the values of Failure its words name.
#pragma once

#include "core/result.h"

namespace ordelux {

enum class DesktopError {
    // The desktop's programs; path: the program.
    NotInstalled,
    CannotRun,      // detail: the system's words
    TimedOut,       // it did not finish
    ProgramFailed,  // detail: what it printed on its error output, when anything
    CannotStart,    // detail: the system's words, when it gave any
    EndedAtOnce,

    // The session.
    NoDesktop,               // XDG_CURRENT_DESKTOP names none known, and no DISPLAY
    NoDisplaySet,            // the screens asked for without DISPLAY
    DisplayNotOpened,        // detail: the display's name
    NoScreen,                // the display has none
    PicturesForScreens,      // count: the pictures; limit: the screens
    CannotSpan,              // detail: the desktop's --desktop name
    NoMemoryForComposition,  // width, height: the screens' bounding box
    CannotReadBack,          // path: a written wallpaper that does not load
    CompositionNotWritten,   // path: the composed file; cause: why not
    LockScreenNotSet,        // the wallpaper is set; cause: why the lock screen is not

    // gsettings; detail: the schema and the key, a space between.
    SettingNotKept,

    // KDE Plasma.
    NoPlasmaShellForScreens,  // a picture per screen needs the shell on the session bus
    PlasmaShellRefused,       // detail: the shell's reason

    // Wayland compositors of the wlroots family.
    NoOutputList,         // detail: the program that printed something else
    NoEnabledOutput,      // detail: the program that told of none
    NoOutput,             // no output to show a wallpaper on
    RecordFolderNotMade,  // path: the folder of the swaybg records
    SwaybgNotRecorded,    // path: the record
    SwaybgCannotShowWebp,
    SwaybgEnded,       // path: the picture; detail: the output
    HyprpaperRefused,  // path: the request; detail: hyprpaper's answer
    HyprpaperLineBreak,

    // The X11 root window.
    NoXDisplay,
    NoSuchXScreen,
    RootColourFormat,  // count: the root window's depth
    NoMemoryForRoot,
    RootPropertiesRefused,
    RootRefused,  // count: the X error's code
    DisplayBroke,

    // The data folder, and folders made for output; path: the folder.
    DataFolderForeignLink,  // a link that belongs to another user
    DataFolderUnusable,     // no folder there
    DataFolderNotOwn,       // it belongs to another user
    DataFolderWritableByOthers,

    // Notes: the wallpaper is set, and the user should know this.
    SwaybgStillBusy,           // detail: the output; it shows once swaybg is done
    SwayBackgroundMayCover,    // cause: why sway's own background was not made plain
    LockScreenShowsWallpaper,  // Cinnamon's lock screen has no picture of its own
    NoLockScreenPicture,       // detail: the desktop's --desktop name
};

// A failure of one of the desktop's programs: the program as its path, its own words as detail.
inline Failure programFailure(DesktopError error, const QString& program,
                              const QString& words = {}) {
    Failure failure(error);
    failure.path = program;
    failure.detail = words;
    return failure;
}

}  // namespace ordelux
