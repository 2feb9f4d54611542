// Wayland compositors of the wlroots family: their outputs, and a wallpaper on each of them
// through swaybg, hyprpaper or swww.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "core/result.h"
#include "desktops/desktop_request.h"
#include "desktops/screens.h"

namespace ordelux {

// The enabled outputs as the compositor tells them (swaymsg, hyprctl or wlr-randr), the
// focused one first; sizes in physical pixels, turned with the output, positions in the
// compositor's layout.
Result<QList<ScreenArea>> compositorOutputs(DesktopKind compositor);

// What sway (swaymsg -t get_outputs -r) or Hyprland (hyprctl monitors -j) prints, read; the
// outputs in the order printed.
Result<QList<ScreenArea>> jsonOutputs(const QByteArray& json, DesktopKind compositor);
// What wlr-randr prints, read.
Result<QList<ScreenArea>> wlrRandrOutputs(const QString& text);

// Each screen's picture (or the one for all) on its output, the outputs asked for when the
// request names none.
Result<DesktopApplied> setWlrootsWallpaper(const ApplyRequest& request, DesktopKind compositor);

struct OutputWallpaper {
    QString output;
    QString file;
};

// Shows each file on its output: on Hyprland through hyprpaper when it runs; elsewhere through
// swww when its daemon runs, else one swaybg per output, started on its own. A swaybg this
// program started before for an output is ended only once the new one shows. Succeeds saying
// how, with what the user should know as its notes.
Result<DesktopApplied> showOnOutputs(const QList<OutputWallpaper>& wallpapers,
                                     DesktopKind compositor);

// Where the swaybg processes started for the outputs are recorded: $XDG_RUNTIME_DIR/ordelux.
QString swaybgRecordFolder();

}  // namespace ordelux
