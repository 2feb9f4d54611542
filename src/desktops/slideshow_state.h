// A slideshow's state under the user's state folder: the folders, their order, what is shown and
// what comes next, the recipe and the interval; and the rules that draw each next picture.
#pragma once

#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/result.h"

namespace ordelux {

enum class SlideshowError {
    NoPictures,        // path: the folder, which holds no file
    NoPicturesLeft,    // path: the folder, whose every picture is missing or damaged
    NotAFolder,        // path: what was given as the folder
    AlreadyRunning,    // path: the folder the running slideshow shows
    NotRunning,        // no slideshow to move on, tell of or stop
    StateUnreadable,   // path: the state file, which is no state of ours
    StateNotWritten,   // path: the state file; cause: why not
    NoEarlierPicture,  // --previous at the first picture shown
    NoUserManager,     // detail: what systemctl said
    UnitsNotWritten,   // path: the unit file; cause: why not
    NoDarkStyle,       // detail: the desktop's --desktop name
    TurnNotMade,       // the change's wallpapers were not made (each picture's reason told)
    TurnNotShown,      // the change's wallpapers were made, the desktop did not take them
};

// One folder's pictures in the order they are shown: a round is every picture once.
struct PictureSequence {
    QString folder;
    QStringList order;   // this round's file names, in the folder
    int position = 0;    // the next of `order` to show
    qint64 round = 0;    // rounds begun
};

// What one change shows: the pictures (a file name in the folder each, one per screen or one
// for all) and the dark style's, with the number its made files are named by.
struct SlideshowTurn {
    qint64 id = 0;
    QStringList pictures;
    QString dark;
    bool operator==(const SlideshowTurn&) const = default;
};

struct SlideshowState {
    PictureSequence pictures;
    std::optional<PictureSequence> dark;  // --dark FOLDER
    bool shuffle = false;
    qint64 intervalSeconds = 30 * 60;
    QStringList recipeArguments;  // the options of the wallpaper, as given
    int picturesPerTurn = 1;      // the screens' count with a picture for each
    bool timer = false;           // run by the systemd user timer (else in the foreground)
    std::optional<SlideshowTurn> shown;
    QList<SlideshowTurn> past;    // shown before, the latest last
    QList<SlideshowTurn> coming;  // to show next, the nearest last (its files made ahead)
    qint64 nextTurnId = 1;
    qint64 nextChangeMs = 0;      // when the next change comes, in ms since the epoch
    qint64 askedChangeMs = 0;     // when --next or --previous last changed it, likewise
    // Pictures passed over (missing, or not loading), by path: their file's modification time
    // then, in ms since the epoch (-1: missing). Passed over without a word while so.
    QMap<QString, qint64> passedOver;
};

// The user's state folder of ORDELUX: $XDG_STATE_HOME/ordelux (else ~/.local/state/ordelux).
QString slideshowStateFolder();
QString slideshowStateFile();

// "90s", "15m", "2h" (or a bare count of seconds) in seconds: 1 second to 366 days.
std::optional<qint64> parseDuration(const QString& text);

// The files of a folder that may be pictures, by name: ordinary files, not hidden, sorted.
QStringList folderPictureNames(const QString& folder);

// A round's order of these names: as they are sorted, or shuffled so that the round does not
// begin with `avoidFirst` (the picture shown last) while it has another.
QStringList roundOrder(QStringList names, bool shuffle, QRandomGenerator& random,
                       const QString& avoidFirst = {});

// The next usable picture of the sequence: at the end of a round a new one begins with the
// folder as it is then (`listing`), so new pictures join there. Names that are not usable (gone
// or damaged) are passed over and added to `skipped`. None when a whole round has none usable.
std::optional<QString> drawPicture(PictureSequence& sequence, bool shuffle,
                                   QRandomGenerator& random,
                                   const std::function<QStringList()>& listing,
                                   const std::function<bool(const QString&)>& usable,
                                   QStringList& skipped);

QByteArray stateToJson(const SlideshowState& state);
// The state of this JSON, or none when it is none of ours.
std::optional<SlideshowState> stateFromJson(const QByteArray& json);

// The state file as it is; none when there is none. StateUnreadable when it is no state.
Result<std::optional<SlideshowState>> readSlideshowState(const QString& file);
// The state written whole in place of the old one, never half.
Status writeSlideshowState(const SlideshowState& state, const QString& file);

// These bytes as the whole of the file at the path, put there only once complete (the writer's
// atomic replace); the reason as a SaveError otherwise.
Status writeFileWhole(const QByteArray& bytes, const QString& path, bool ownFileOnly);

}  // namespace ordelux
