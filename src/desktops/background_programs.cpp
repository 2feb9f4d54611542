// Starting the desktop's background programs detached by hand, and watching them.
#include "desktops/background_programs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "desktops/desktop_error.h"

namespace ordelux {

namespace {

// What /proc/PID/stat tells of a process: its state letter, processor time, start time.
struct ProcessStat {
    char state = '?';
    qint64 cpuTicks = 0;
    qint64 startTime = 0;
};

std::optional<ProcessStat> statOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = file.readAll();
    // The program name in parentheses may hold spaces and parentheses: fields follow the last.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // From the state (field 3): utime is field 14, stime 15, starttime 22.
    if (fields.size() < 20 || fields[0].isEmpty()) return std::nullopt;
    ProcessStat stat;
    stat.state = fields[0][0];
    stat.cpuTicks = fields[11].toLongLong() + fields[12].toLongLong();
    stat.startTime = fields[19].toLongLong();
    return stat;
}

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool ended(const std::optional<ProcessStat>& stat) {
    return !stat || stat->state == 'Z' || stat->state == 'X';
}

// Reads exactly `size` bytes unless the other end closes first; the bytes read.
ssize_t readFully(int fd, void* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(data) + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    return ssize_t(got);
}

// Closes every descriptor from `low` (3 or more) up, but `keep`; only calls that are safe
// after fork.
void closeDescriptorsFrom(int low, int keep, int limit) {
#ifdef SYS_close_range
    const bool below =
        keep <= low || ::syscall(SYS_close_range, unsigned(low), unsigned(keep - 1), 0) == 0;
    if (below && ::syscall(SYS_close_range, unsigned(std::max(low, keep + 1)), ~0U, 0) == 0) return;
#endif
    for (int fd = low; fd < limit; ++fd)
        if (fd != keep) ::close(fd);
}

}  // namespace

Result<DetachedProcess> startDetached(const QString& program, const QStringList& arguments) {
    using R = Result<DetachedProcess>;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return R::failure(programFailure(DesktopError::NotInstalled, program));
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<QByteArray> words{QFile::encodeName(path)};
    for (const QString& argument : arguments) words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    rlimit files{};
    const int limit = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                          ? int(files.rlim_cur)
                          : 65536;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return R::failure(programFailure(DesktopError::CannotStart, program, systemWords(errno)));

    // Twice forked: the middle child ends at once, so the program is nobody's child here and
    // never waits as a zombie for this process; setsid gives it a session of its own.
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return R::failure(programFailure(DesktopError::CannotStart, program, systemWords(errno)));
    }
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t child = ::fork();
        if (child != 0) {
            const qint64 id = child;
            (void)!::write(report[1], &id, sizeof id);
            ::_exit(child < 0 ? 1 : 0);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) ::signal(s, SIG_DFL);
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0)
            for (int fd = 0; fd < 3; ++fd) ::dup2(devNull, fd);
        // The report pipe, closed by a successful exec, carries the error of a failed one.
        const int keep = ::fcntl(report[1], F_DUPFD_CLOEXEC, 3);
        closeDescriptorsFrom(3, keep, limit);
        ::execv(argv[0], argv.data());
        const int error = errno;
        (void)!::write(keep, &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    qint64 pid = 0;
    const bool gotPid = readFully(report[0], &pid, sizeof pid) == ssize_t(sizeof pid);
    int execError = 0;
    const bool execFailed = readFully(report[0], &execError, sizeof execError) > 0;
    ::close(report[0]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (!gotPid || pid <= 0) return R::failure(programFailure(DesktopError::CannotStart, program));
    if (execFailed)
        return R::failure(programFailure(DesktopError::CannotRun, program, systemWords(execError)));
    const auto stat = statOf(pid);
    if (ended(stat)) return R::failure(programFailure(DesktopError::EndedAtOnce, program));
    return R::success({pid, stat->startTime});
}

std::optional<qint64> processStartTime(qint64 pid) {
    const auto stat = statOf(pid);
    if (ended(stat)) return std::nullopt;
    return stat->startTime;
}

bool isSameProcess(const DetachedProcess& process, const QString& programName) {
    if (process.pid <= 0 || processStartTime(process.pid) != process.startTime) return false;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(process.pid));
    if (!cmdline.open(QIODevice::ReadOnly)) return false;
    const QByteArray first = cmdline.readAll().split('\0').value(0);
    return QFileInfo(QFile::decodeName(first)).fileName() == programName;
}

Settling waitUntilSettled(const DetachedProcess& process, int timeoutMs) {
    // Quiet for three looks in a row, a quarter of a second after its start at the earliest.
    constexpr int kLookMs = 50;
    constexpr int kQuietLooks = 3;
    constexpr int kAtLeastMs = 250;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTicks = -1;
    int quiet = 0;
    while (clock.elapsed() < timeoutMs) {
        const auto stat = statOf(process.pid);
        if (ended(stat) || stat->startTime != process.startTime) return Settling::Ended;
        const bool sleeping = stat->state == 'S';
        quiet = sleeping && stat->cpuTicks == lastTicks ? quiet + 1 : 0;
        lastTicks = stat->cpuTicks;
        if (quiet >= kQuietLooks && clock.elapsed() >= kAtLeastMs) return Settling::Settled;
        QThread::msleep(kLookMs);
    }
    return Settling::StillBusy;
}

bool programRuns(const QString& programName) {
    const uid_t me = ::getuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid || QFileInfo(QStringLiteral("/proc/") + entry).ownerId() != me) continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
        // The system keeps 15 bytes of a program's name.
        if (comm.open(QIODevice::ReadOnly) &&
            comm.readAll().trimmed() == programName.left(15).toLocal8Bit() &&
            !ended(statOf(entry.toLongLong())))
            return true;
    }
    return false;
}

}  // namespace ordelux
