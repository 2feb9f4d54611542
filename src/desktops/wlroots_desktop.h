// Wayland compositors of the wlroots family: their outputs, and a wallpaper on each of them
// through swaybg, hyprpaper or swww.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "cli/screens.h"
#include "core/result.h"

namespace ordelux {

enum class WlrootsCompositor { Sway, Hyprland, Other };

// The enabled outputs as the compositor tells them (swaymsg, hyprctl or wlr-randr), the
// focused one first; sizes in physical pixels, turned with the output, positions in the
// compositor's layout.
Result<QList<ScreenArea>> compositorOutputs(WlrootsCompositor compositor);

// What each tool prints, read; the outputs in the order printed.
Result<QList<ScreenArea>> swayOutputs(const QByteArray& json);       // swaymsg -t get_outputs -r
Result<QList<ScreenArea>> hyprlandMonitors(const QByteArray& json);  // hyprctl monitors -j
Result<QList<ScreenArea>> wlrRandrOutputs(const QString& text);      // wlr-randr

struct OutputWallpaper {
    QString output;
    QString file;
};

// Shows each file on its output: on Hyprland through hyprpaper when it runs; elsewhere through
// swww when its daemon runs, else one swaybg per output, started on its own. A swaybg this
// program started before for an output is ended only once the new one shows. Succeeds with a
// few words on how, and adds what the user should know to `notes`.
Result<QString> showOnOutputs(const QList<OutputWallpaper>& wallpapers,
                              WlrootsCompositor compositor, QStringList& notes);

// Where the swaybg processes started for the outputs are recorded: $XDG_RUNTIME_DIR/ordelux.
QString swaybgRecordFolder();

}  // namespace ordelux
