// sway's own background: the swaybg sway runs for its outputs' "bg" settings (from the config,
// an include, or a later swaymsg), read from that swaybg's arguments and told to sway again.
// sway then starts its swaybg anew, and a newer background lies below an older one: ours shows
// above it, and once ours ends, what sway had shows again.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace ordelux {

// One sway command per output that gives it again the background sway's swaybg shows there,
// from that swaybg's arguments ("-o NAME" or "-o *", then "-i FILE -m MODE" and/or "-c COLOUR").
// None for an output where sway draws nothing. A picture whose path sway's command words could
// read as something else (spaces, quotes, "$", "~", globs) is named by a link of a plain name in
// linkFolder, made here; a background that cannot be told safely gives "#000000", a plain colour,
// as before.
QStringList swayBackgroundCommands(const QStringList& swaybgArguments, const QStringList& outputs,
                                   const QString& linkFolder);

// The arguments of the swaybg that the sway behind $SWAYSOCK runs (an empty list where it runs
// none): the newest swaybg of sway's user handed its connection by the compositor
// (WAYLAND_SOCKET) with this SWAYSOCK. Nothing where that sway cannot be asked.
std::optional<QStringList> swaysOwnSwaybgArguments();

}  // namespace ordelux
