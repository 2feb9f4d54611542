// The slideshow's turns: drawn from the folders, their wallpapers made into the data folder,
// put on the desktop. Private to the slideshow's commands.
#pragma once

#include <QRandomGenerator>
#include <QSet>
#include <QString>

#include "cli/run_phases.h"
#include "desktops/slideshow_state.h"

namespace ordelux {

// What a turn is shown with: the run's desktop and screens, the options of each wallpaper.
struct TurnPlace {
    RunPlace& run;
    QSet<QString> bad;  // pictures passed over: missing, or failed to make a wallpaper
};

// The pictures passed over before that are as they were then: passed over again without a
// word. One that has changed since (replaced, mended, back) is forgotten and tried again.
QSet<QString> stillPassedOver(SlideshowState& state);
// Records the run's passed-over pictures with their files' modification times.
void rememberPassedOver(SlideshowState& state, const QSet<QString>& passedOver);

// The state's wallpaper options as an --apply run of these pictures (a usage error otherwise).
Result<CliOptions> turnOptions(const SlideshowState& state, const QStringList& pictures);

// A new turn drawn from the folders (warning of pictures passed over), or
// SlideshowError::NoPicturesLeft (NoPictures for a folder with no file at all).
Result<SlideshowTurn> drawTurn(SlideshowState& state, TurnPlace& place);

// Makes the turn's wallpapers into the data folder unless they are there already, made for
// these screens. A picture that fails is replaced by another drawn; the exit code's failure.
Status makeTurn(SlideshowState& state, SlideshowTurn& turn, TurnPlace& place);

// Puts the made turn on the desktop (and its dark picture where the desktop has a dark style).
Status showTurn(SlideshowState& state, SlideshowTurn& turn, TurnPlace& place);

// The turn's files are kept for the shown turn and the one coming; older turns' removed.
void removeOldTurnFiles(const SlideshowState& state);
// Every file of the slideshow's turns in the data folder but those of the turn shown.
void removeTurnFilesBut(const std::optional<SlideshowTurn>& kept);

// A failure's words with the program's name, on stderr.
void sayFailure(const Failure& failure);
void sayWarning(const QString& words);

}  // namespace ordelux
