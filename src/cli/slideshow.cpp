// ordelux-cli's slideshow commands: start (by the systemd user timer, or in the foreground),
// a tick, --next, --previous, status and stop, each on the state under the user's state folder,
// changed under a lock and written whole.
#include "cli/slideshow.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include "cli/apply_plan.h"
#include "cli/cli_words.h"
#include "cli/slideshow_turns.h"
#include "desktops/applied_files.h"
#include "desktops/dark_wallpaper.h"
#include "desktops/data_folder.h"
#include "desktops/desktop_traits.h"
#include "desktops/desktop_wallpaper.h"
#include "desktops/slideshow_state.h"
#include "desktops/slideshow_timer.h"
#include "imageio/encoders/written_format.h"
#include "imageio/file_path.h"

namespace ordelux {

namespace {

// A lock on a file of the state folder, held while the object lives.
class StateLock {
  public:
    // Opens or creates the lock file and takes an exclusive flock on it. The state folder must
    // exist already, since open makes the file but no folder. O_CLOEXEC keeps a program started
    // from here from inheriting the descriptor and with it the lock; O_NOFOLLOW refuses a symbolic
    // link in the file's place.
    StateLock(const char* name, bool wait) {
        const QByteArray path = nativePath(slideshowStateFolder() + QLatin1Char('/') + QLatin1String(name));
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        int locked;
        // A signal can interrupt the wait, which is no answer about the lock, so the call is
        // repeated. With LOCK_NB a lock held elsewhere fails at once instead, and held() is then
        // false.
        do locked = ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB));
        while (locked != 0 && errno == EINTR);
        held_ = locked == 0;
    }
    // Closing the descriptor gives up the lock. The file stays, so that later runs lock the same
    // one.
    ~StateLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor, dropping the lock while the other object still
    // counts on it.
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    bool held() const { return held_; }

  private:
    int fd_ = -1;
    bool held_ = false;
};

// Guards one whole read, change and write of the state; the foreground form must not keep it
// between changes.
constexpr char kStateLock[] = "slideshow.lock";
// Held by a foreground slideshow for its whole life, which is how other runs can tell that it is
// there.
constexpr char kForegroundLock[] = "foreground.lock";

// Tries the lock without waiting: if it is taken, a foreground slideshow has it. The temporary
// object gives the lock back at the end of the statement.
bool foregroundRunning() { return !StateLock(kForegroundLock, false).held(); }

// Wall-clock time, because the moments kept in the state are compared by other processes later on.
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

int failed(const Failure& failure) {
    sayFailure(failure);
    return kFailed;
}

// Uses the largest unit that divides the time evenly, so nothing is rounded: 7200 gives 2h, 5400
// gives 90m, 90 gives 90s.
QString durationText(qint64 seconds) {
    if (seconds % 3600 == 0) return QString::number(seconds / 3600) + QLatin1Char('h');
    if (seconds % 60 == 0) return QString::number(seconds / 60) + QLatin1Char('m');
    return QString::number(seconds) + QLatin1Char('s');
}

// A path as a shell would take it back, for a command line shown to be copied.
QString shellWord(const QString& path) {
    QString quoted = displayedPath(path);
    // Within single quotes a shell has no escape, so each quote closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString momentText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The application object and the screens, for the state's wallpaper options.
std::optional<int> enterDesktop(const SlideshowState& state, int& argc, char** argv,
                                RunPlace& place) {
    // No turn is drawn yet, so "-" takes the place of a picture's name; these options serve only
    // to find the desktop and its screens.
    const Result<CliOptions> recipe = turnOptions(state, {QStringLiteral("-")});
    if (!recipe.ok()) return usageError(recipe.error);
    return findScreens(recipe.value, argc, argv, place);
}

// The screens again, for a change long after the run began.
Status refreshScreens(RunPlace& place) {
    // An empty list means the run found no need of screens at its start, so there is nothing to
    // renew.
    if (place.screens.isEmpty()) return Status::success();
    // The foreground form sleeps between changes and runs no event loop; Qt learns of screens
    // added or removed only when its waiting events are handled.
    QCoreApplication::processEvents();
    const Result<QList<ScreenArea>> found = screensOf(place.desktop);
    if (!found.ok()) return Status::failure(found.error);
    place.screens = found.value;
    return Status::success();
}

// These failures leave nothing to show, so the slideshow ends; after others its state is kept and
// a later change can try again.
bool endsTheShow(const Failure& failure) {
    return failure.is(SlideshowError::NoPictures) || failure.is(SlideshowError::NoPicturesLeft);
}

// Ends the slideshow: the timer and the state go, the wallpaper shown stays up.
void endSlideshow(const SlideshowState& state) {
    // Callers hold the state lock. A foreground slideshow learns of the end by finding the state
    // file gone. The files of the turn shown are spared because the desktop still uses them.
    if (slideshowTimerInstalled()) removeSlideshowTimer();
    QFile::remove(slideshowStateFile());
    removeTurnFilesBut(state.shown);
}

// One change, forward or back; the next turn then made ahead.
Status moveOn(SlideshowState& state, TurnPlace& place, bool forward) {
    // past and coming are stacks on either side of shown, their last entry the nearest. With past
    // [A], shown B and coming [C], forward gives past [A, B] and shown C, then draws D into
    // coming. Back from there gives past [A], shown B and coming [D, C], so the next step forward
    // is C again.
    if (forward) {
        if (state.coming.isEmpty()) {
            const Result<SlideshowTurn> drawn = drawTurn(state, place);
            if (!drawn.ok()) return Status::failure(drawn.error);
            state.coming << drawn.value;
        }
        SlideshowTurn turn = state.coming.takeLast();
        // The turn has already left its stack here, so after a failure this state lacks it and
        // must not be saved; changeSlideshow goes back to the state it read.
        if (const Status shown = showTurn(state, turn, place); !shown.ok()) return shown;
        // The first change of a new slideshow has no turn before it, and so nothing to step back
        // to.
        if (state.shown) state.past << *state.shown;
        state.shown = turn;
    } else {
        if (state.past.isEmpty()) return Status::failure(SlideshowError::NoEarlierPicture);
        SlideshowTurn turn = state.past.takeLast();
        if (const Status shown = showTurn(state, turn, place); !shown.ok()) return shown;
        if (state.shown) state.coming << *state.shown;
        state.shown = turn;
    }
    // Counted from now and not from the moment that was due, so a late change does not bring the
    // next one closer: due at 12:00 but made at 12:03, a ten-minute interval gives 12:13.
    state.nextChangeMs = nowMs() + state.intervalSeconds * 1000;
    // A turn ahead, so that the next change is one apply of ready files.
    if (state.coming.isEmpty()) {
        // A failure here is not reported: the change itself has succeeded, and with coming still
        // empty the next step forward draws again and reports what it meets.
        const Result<SlideshowTurn> drawn = drawTurn(state, place);
        if (drawn.ok()) state.coming << drawn.value;
    }
    if (!state.coming.isEmpty()) {
        // Only a warning, since the wallpaper has changed already and the turn keeps its place in
        // coming.
        if (const Status made = makeTurn(state, state.coming.last(), place); !made.ok())
            sayWarning(failureWords(made.error));
    }
    // Comes last, when past, shown and coming have their final contents for this change.
    removeOldTurnFiles(state);
    return Status::success();
}

// Who asks for a change: the timer's tick, the foreground form's own loop, or the user.
enum class ChangeBy { Tick, Foreground, User };

// A tick this soon after a change asked for by hand is the timer's countdown begun anew.
constexpr qint64 kAskedChangeGraceMs = 60 * 1000;

// A change of the running slideshow, its state read and written under the lock.
int changeSlideshow(int& argc, char** argv, bool forward, ChangeBy by, RunPlace* running) {
    // Waits, so that a tick and a --next at the same moment follow one another. The state is read
    // only once the lock is taken, so the second builds on what the first wrote.
    const StateLock lock(kStateLock, true);
    const Result<std::optional<SlideshowState>> read = readSlideshowState(slideshowStateFile());
    if (!read.ok()) return failed(read.error);
    if (!read.value) return failed(SlideshowError::NotRunning);
    SlideshowState state = *read.value;
    // After a --next at 12:00:00, a tick at 12:00:05 ends here with success and changes nothing;
    // one at 12:01:00 or later goes through.
    if (by == ChangeBy::Tick && nowMs() - state.askedChangeMs < kAskedChangeGraceMs) return 0;
    RunPlace own;
    // The foreground form lends its own place, whose application object lives on: a process can
    // have only one, so just the screens are renewed. A single command builds a place of its own.
    RunPlace& place = running ? *running : own;
    if (running) {
        if (const Status screens = refreshScreens(place); !screens.ok()) return failed(screens.error);
    } else if (const std::optional<int> ended = enterDesktop(state, argc, argv, place)) {
        return *ended;
    }
    TurnPlace turns{place, stillPassedOver(state)};
    const Status moved = moveOn(state, turns, forward);
    if (!moved.ok()) {
        // Two messages follow: first why there is nothing more to show, then that the slideshow is
        // over.
        if (endsTheShow(moved.error)) {
            endSlideshow(state);
            sayFailure(moved.error);
            return failed(CliWords::tr("the slideshow has ended; the last wallpaper stays up"));
        }
        if (running) {
            // Tried again at the next change, not at once over and over.
            SlideshowState later = *read.value;
            // Starts from the state as read, as moveOn may have taken a turn out of the other.
            // Without a new due time the foreground loop would find the change due again at every
            // 200 ms check.
            later.nextChangeMs = nowMs() + later.intervalSeconds * 1000;
            writeSlideshowState(later, slideshowStateFile());
        }
        return failed(moved.error);
    }
    // Must come before the write, or the pictures passed over in this change would be forgotten by
    // the next run.
    rememberPassedOver(state, turns.bad);
    // Only a change asked for by hand is stamped; if ticks were too, they would hold off later
    // ticks at intervals under a minute.
    if (by == ChangeBy::User) state.askedChangeMs = nowMs();
    if (const Status written = writeSlideshowState(state, slideshowStateFile()); !written.ok())
        return failed(written.error);
    // The timer form's next tick comes a whole interval after this change, as the foreground
    // form's does.
    if (by == ChangeBy::User && state.timer && slideshowTimerInstalled()) restartSlideshowCountdown();
    return 0;
}

// The foreground form: a change whenever the state says one is due, until it is stopped.
int runForeground(RunPlace& place, int& argc, char** argv, const QString& folder) {
    for (;;) {
        // The state file is the only link to other processes: each round reads it afresh, so a
        // stop or a --next made elsewhere is noticed within about 200 ms. No lock is needed to
        // read, as the state is written whole.
        QThread::msleep(200);
        const Result<std::optional<SlideshowState>> read = readSlideshowState(slideshowStateFile());
        if (!read.ok()) return failed(read.error);
        // Stopped (or another slideshow begun after a stop): this one is over.
        if (!read.value || read.value->pictures.folder != folder) return 0;
        // A --next from another process moves this moment on, so the loop simply waits longer.
        if (nowMs() < read.value->nextChangeMs) continue;
        const int changed = changeSlideshow(argc, argv, true, ChangeBy::Foreground, &place);
        // While the state file exists the failure is a passing one and the loop goes on; once it
        // is gone the slideshow has ended, and the failure's code becomes the exit code.
        if (changed != 0 && !nothingAt(examinePath(slideshowStateFile()))) continue;
        if (changed != 0) return changed;
    }
}

int startSlideshow(const SlideshowOptions& asked, int& argc, char** argv) {
    // Made absolute because later runs may start in another working directory, and because a
    // resumed slideshow is recognised by comparing this path.
    const QString folder = QFileInfo(asked.folder).absoluteFilePath();
    if (examinePath(folder) != PathKind::Directory)
        return failed(aboutPath(SlideshowError::NotAFolder, asked.folder));
    std::optional<PictureSequence> dark;
    if (!asked.darkFolder.isEmpty()) {
        dark = PictureSequence{QFileInfo(asked.darkFolder).absoluteFilePath(), {}, 0, 0};
        if (examinePath(dark->folder) != PathKind::Directory)
            return failed(aboutPath(SlideshowError::NotAFolder, asked.darkFolder));
    }
    // Must come before the locks, whose files lie in this folder.
    if (const Status ready = prepareDataFolder(slideshowStateFolder()); !ready.ok())
        return failed(ready.error);
    // Declared out here so that the lock lasts until the function returns, the whole foreground
    // loop included. It is tried without waiting: a second foreground slideshow is refused, not
    // queued.
    std::optional<StateLock> foreground;
    if (asked.foreground) {
        foreground.emplace(kForegroundLock, false);
        if (!foreground->held()) {
            const auto running = readSlideshowState(slideshowStateFile());
            return failed(aboutPath(SlideshowError::AlreadyRunning,
                                    running.ok() && running.value
                                        ? running.value->pictures.folder
                                        : folder));
        }
    }
    // Held from the check for an existing slideshow until the new state is written, so a tick of
    // the timer installed below waits and finds a complete state. It is an optional so that it can
    // be dropped before the loop.
    std::optional<StateLock> lock(std::in_place, kStateLock, true);
    const Result<std::optional<SlideshowState>> existing = readSlideshowState(slideshowStateFile());
    if (!existing.ok()) return failed(existing.error);
    SlideshowState state;
    bool resumed = false;
    if (existing.value) {
        // The same show in the foreground again (after a restart): its order and place hold.
        resumed = asked.foreground && !existing.value->timer && existing.value->pictures.folder == folder &&
                  !slideshowTimerInstalled();
        if (!resumed)
            return failed(aboutPath(SlideshowError::AlreadyRunning, existing.value->pictures.folder));
        state = *existing.value;
    } else {
        state.pictures.folder = folder;
        state.dark = dark;
        state.shuffle = asked.shuffle;
        state.timer = !asked.foreground;
        // Checked before the timer is installed, so an empty folder leaves no trace of a
        // slideshow.
        if (folderPictureNames(folder).isEmpty())
            return failed(aboutPath(SlideshowError::NoPictures, folder));
        if (dark && folderPictureNames(dark->folder).isEmpty())
            return failed(aboutPath(SlideshowError::NoPictures, dark->folder));
    }
    // A resumed slideshow takes the new interval and wallpaper options, while its order, dark
    // folder and shuffling stay as stored.
    state.intervalSeconds = asked.intervalSeconds;
    state.recipeArguments = asked.recipeArguments;

    RunPlace place;
    if (const std::optional<int> ended = enterDesktop(state, argc, argv, place)) return *ended;
    // Where no user manager runs, nothing is shown or written: the foreground form is named.
    if (state.timer) {
        const Status timer =
            installSlideshowTimer(QCoreApplication::applicationFilePath(), state.intervalSeconds);
        if (!timer.ok()) return failed(timer.error);
    }
    TurnPlace turns{place, stillPassedOver(state)};
    Status shown;
    // Puts the same turn up again instead of moving on, and leaves the due time alone. If that
    // passed while nothing ran, the foreground loop makes the change at its first check.
    if (resumed && state.shown) {
        SlideshowTurn again = *state.shown;
        shown = showTurn(state, again, turns);
        if (shown.ok()) state.shown = again;
    } else {
        shown = moveOn(state, turns, true);
    }
    rememberPassedOver(state, turns.bad);
    if (shown.ok()) shown = writeSlideshowState(state, slideshowStateFile());
    if (!shown.ok()) {
        // Undoes what this start did: the timer goes, and a new slideshow's files with it. A
        // resumed one keeps its files, because the state still on disk names them.
        if (state.timer) removeSlideshowTimer();
        if (!resumed) removeTurnFilesBut(std::nullopt);
        return failed(shown.error);
    }
    print(stdout, CliWords::tr("slideshow of %1: a new wallpaper every %2, the next at %3")
                          .arg(displayedPath(folder), durationText(state.intervalSeconds),
                               momentText(state.nextChangeMs)) +
                      QLatin1Char('\n'));
    if (!asked.foreground) return 0;
    // changeSlideshow opens the lock file anew, and flock treats that as another holder even
    // within one process; with this lock still held, the first change would wait for ever.
    lock.reset();
    return runForeground(place, argc, argv, folder);
}

int slideshowStatus() {
    const Result<std::optional<SlideshowState>> read = readSlideshowState(slideshowStateFile());
    if (!read.ok()) return failed(read.error);
    if (!read.value) return failed(SlideshowError::NotRunning);
    const SlideshowState& state = *read.value;
    QString text = CliWords::tr("slideshow of %1, every %2%3")
                       .arg(displayedPath(state.pictures.folder), durationText(state.intervalSeconds),
                            state.shuffle ? CliWords::tr(", shuffled") : QString()) +
                   QLatin1Char('\n');
    QStringList shown;
    if (state.shown)
        for (const QString& picture : state.shown->pictures) shown << displayedPath(picture);
    text += CliWords::tr("shown: %1").arg(shown.join(QStringLiteral(", "))) + QLatin1Char('\n');
    if (state.dark && state.shown)
        text += CliWords::tr("dark style: %1").arg(displayedPath(state.shown->dark)) + QLatin1Char('\n');
    // Rounded up to whole seconds and never below zero: 1500 ms left shows 2, 1 ms shows 1, and an
    // overdue change shows 0.
    const qint64 left = std::max<qint64>(0, (state.nextChangeMs - nowMs() + 999) / 1000);
    text += CliWords::tr("next change: %1 (in %2 s)").arg(momentText(state.nextChangeMs)).arg(left) +
            QLatin1Char('\n');
    // A state with neither timer nor foreground process is possible: when a foreground run is
    // killed, the system drops its lock but the state file stays.
    if (slideshowTimerInstalled())
        text += CliWords::tr("run by the systemd user timer %1").arg(QLatin1String(kSlideshowTimer));
    else if (foregroundRunning())
        text += CliWords::tr("run by ordelux-cli --slideshow --foreground");
    else
        text += CliWords::tr(
            "nothing runs it now: ordelux-cli --slideshow %1 --foreground takes it up where it "
            "stands")
                    .arg(shellWord(state.pictures.folder));
    print(stdout, text + QLatin1Char('\n'));
    return 0;
}

int stopSlideshow() {
    if (const Status ready = prepareDataFolder(slideshowStateFolder()); !ready.ok())
        return failed(ready.error);
    // Waits for a change under way, which could otherwise write the state back after it was
    // removed here.
    const StateLock lock(kStateLock, true);
    const Result<std::optional<SlideshowState>> read = readSlideshowState(slideshowStateFile());
    if (!read.ok()) return failed(read.error);
    if (!read.value) return failed(SlideshowError::NotRunning);
    endSlideshow(*read.value);
    print(stdout, CliWords::tr("slideshow stopped; the wallpaper shown stays up") + QLatin1Char('\n'));
    return 0;
}

}  // namespace

int runSlideshowCommand(const CliOptions& options, int& argc, char** argv) {
    switch (options.slideshow.command) {
        case SlideshowCommand::Start:
            return startSlideshow(options.slideshow, argc, argv);
        case SlideshowCommand::Tick:
        case SlideshowCommand::Next:
        case SlideshowCommand::Previous: {
            // The lock file needs its folder; start and stop see to that themselves, and status
            // only reads.
            if (const Status ready = prepareDataFolder(slideshowStateFolder()); !ready.ok())
                return failed(ready.error);
            const SlideshowCommand command = options.slideshow.command;
            // A tick and --next both go forward and differ only in who asks. No place is passed,
            // so changeSlideshow makes the application object itself.
            return changeSlideshow(argc, argv, command != SlideshowCommand::Previous,
                                   command == SlideshowCommand::Tick ? ChangeBy::Tick : ChangeBy::User,
                                   nullptr);
        }
        case SlideshowCommand::Status:
            return slideshowStatus();
        case SlideshowCommand::Stop:
            return stopSlideshow();
        case SlideshowCommand::None:
            break;
    }
    return 0;
}

int applyDarkPicture(const CliOptions& options, const RunPlace& place) {
    // Not a failure: main() has set the ordinary wallpaper by now, so the run still ends with 0
    // and at most a warning.
    if (place.desktop != DesktopKind::Gnome && place.desktop != DesktopKind::Cinnamon) {
        Failure none(SlideshowError::NoDarkStyle);
        none.detail = desktopOptionName(place.desktop);
        if (!options.quiet) sayWarning(failureWords(none));
        return 0;
    }
    // The dark picture goes through the same planning and batch as the ordinary one, with only its
    // input and output replaced.
    CliOptions dark = options;
    dark.inputs = {options.dark};
    if (options.output.isEmpty()) {
        dark.output = QFileInfo(appliedWallpaperPath(options.format)).path() +
                      QStringLiteral("/wallpaper-dark.") + usualExtensionOf(options.format);
        // The name is the same on every run, so the file of the run before has to give way.
        dark.overwrite = true;
        dark.replaceOwnFileOnly = true;
    } else {
        const QFileInfo file(options.output);
        // Only the last suffix is split off: pictures/wall.day.png gives wall.day-dark.png in the
        // same folder. The user's own choice about overwriting still holds here.
        dark.output = file.path() + QLatin1Char('/') + file.completeBaseName() +
                      QStringLiteral("-dark.") + file.suffix();
    }
    const Result<AppliedPlan> plan = planAppliedWallpapers(dark, place.screens, place.desktop);
    if (!plan.ok()) return usageError(plan.error);
    const auto removeScratch = qScopeGuard([&] {
        if (!plan.value.scratchFolder.isEmpty()) QDir(plan.value.scratchFolder).removeRecursively();
    });
    // The desktop's dark setting is touched only once the file has been written.
    if (runBatch(dark, plan.value.tasks) > 0) return kFailed;
    const Status set = setDarkWallpaper(plan.value.request.file, place.desktop);
    if (!set.ok())
        return runFailed(CliWords::tr("cannot set the dark style's wallpaper: %1 (written to %2)")
                             .arg(failureWords(set.error), displayedPath(plan.value.request.file)));
    if (!options.quiet)
        print(stdout, CliWords::tr("set the dark style's wallpaper: %1")
                              .arg(displayedPath(plan.value.request.file)) +
                          QLatin1Char('\n'));
    return 0;
}

}  // namespace ordelux
