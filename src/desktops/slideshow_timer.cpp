// The slideshow's systemd user units.
#include "desktops/slideshow_timer.h"

#include <QDir>
#include <QFile>

#include "desktops/data_folder.h"
#include "desktops/desktop_programs.h"
#include "desktops/slideshow_state.h"
#include "imageio/file_path.h"

namespace ordelux {

namespace {

// Runs a slideshow by a pair of systemd user units: the timer starts the service at each interval,
// and the service runs the program once with `--slideshow tick`. Installing writes both files, has
// the user manager reload, then enables the timer; if a write or a systemctl call fails, both
// files are removed again. Removing goes the other way round: the timer is disabled while its file
// still exists, then the files are deleted and the manager reloads.
QString unitPath(const char* unit) { return userUnitFolder() + QLatin1Char('/') + QLatin1String(unit); }

Result<QString> systemctl(const QStringList& arguments) {
    return runProgram(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments,
                      30000);
}

// Removing a file that is not there just returns false, which is ignored, so this can be called
// after only one unit was written. It also takes away the units of an earlier install.
void removeUnitFiles() {
    QFile::remove(unitPath(kSlideshowTimer));
    QFile::remove(unitPath(kSlideshowService));
}

}  // namespace

QString userUnitFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/systemd/user");
}

// Within a unit's double quotes a backslash starts an escape, '%' a specifier and '$' a variable,
// so the first gets a backslash and the other two are doubled. The argument a"b%c becomes
// "a\"b%%c", outer quotes included. A raw newline would end the unit's line.
QString systemdQuoted(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            quoted += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('%') || c == QLatin1Char('$'))
            quoted += QString(2, c);
        else if (c == QLatin1Char('\n'))
            quoted += QStringLiteral("\\n");
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// A oneshot service counts as starting until its program ends, so systemd does not start a second
// tick beside one that is still running.
QString slideshowServiceUnit(const QString& program) {
    return QStringLiteral(
               "[Unit]\n"
               "Description=ORDELUX slideshow: the next wallpaper\n"
               "\n"
               "[Service]\n"
               "Type=oneshot\n"
               "ExecStart=%1 --slideshow tick\n")
        .arg(systemdQuoted(program));
}

// OnUnitActiveSec counts from the service's last activation and has nothing to count from before
// the first one; OnActiveSec supplies that first tick, one interval after the timer starts.
// AccuracySec is set because systemd's default of a minute would blur short intervals. One arg()
// fills all the %1 places.
QString slideshowTimerUnit(qint64 intervalSeconds) {
    return QStringLiteral(
               "[Unit]\n"
               "Description=ORDELUX slideshow: a new wallpaper every %1 s\n"
               "\n"
               "[Timer]\n"
               "OnActiveSec=%1s\n"
               "OnUnitActiveSec=%1s\n"
               "AccuracySec=1s\n"
               "\n"
               "[Install]\n"
               "WantedBy=timers.target\n")
        .arg(intervalSeconds);
}

Status installSlideshowTimer(const QString& program, qint64 intervalSeconds) {
    const QString folder = userUnitFolder();
    if (examinePath(folder) != PathKind::Directory) {
        const Status made = makeFolder(folder, 0755);
        if (!made.ok()) return made;
    }
    const std::pair<const char*, QString> units[] = {
        {kSlideshowService, slideshowServiceUnit(program)},
        {kSlideshowTimer, slideshowTimerUnit(intervalSeconds)}};
    for (const auto& [name, text] : units) {
        const Status saved = writeFileWhole(text.toUtf8(), unitPath(name), false);
        if (!saved.ok()) {
            removeUnitFiles();
            Failure notWritten(SlideshowError::UnitsNotWritten);
            notWritten.path = unitPath(name);
            return Status::failure(std::move(notWritten).because(saved.error));
        }
    }
    // The manager has to read the new files before it can enable them. `enable` makes the timer
    // start with later sessions, and `--now` starts it in this one. A failed reload skips the
    // enabling, and its error is the one reported.
    Result<QString> done = systemctl({QStringLiteral("daemon-reload")});
    if (done.ok())
        done = systemctl({QStringLiteral("enable"), QStringLiteral("--now"),
                          QString::fromLatin1(kSlideshowTimer)});
    if (!done.ok()) {
        // Without this slideshowTimerInstalled() would go on reporting a timer that was never
        // started.
        removeUnitFiles();
        Failure none(SlideshowError::NoUserManager);
        none.detail = done.error.detail.trimmed();
        return Status::failure(none);
    }
    return Status::success();
}

void removeSlideshowTimer() {
    // The results of both systemctl calls are dropped, so the files are deleted even where no user
    // manager answers.
    systemctl({QStringLiteral("disable"), QStringLiteral("--now"), QString::fromLatin1(kSlideshowTimer)});
    removeUnitFiles();
    systemctl({QStringLiteral("daemon-reload")});
}

void restartSlideshowCountdown() {
    // The service is started, not the timer, because its activation is what OnUnitActiveSec counts
    // from. This also runs a tick at once; with --no-block the call returns without waiting for
    // that tick to end.
    systemctl({QStringLiteral("start"), QStringLiteral("--no-block"),
               QString::fromLatin1(kSlideshowService)});
}

// Looks at the file on disk alone: a timer that was stopped by hand still counts as installed.
bool slideshowTimerInstalled() { return examinePath(unitPath(kSlideshowTimer)) == PathKind::File; }

}  // namespace ordelux
