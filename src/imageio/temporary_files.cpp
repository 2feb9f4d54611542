// The writer's temporary files: a table of their names that a signal handler can read without
// a lock, the lock each is made under, and the sweep of the ones nobody holds.
#include "imageio/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <tuple>
#include <type_traits>

#include "imageio/file_path.h"

namespace ordelux {

namespace {

constexpr std::size_t kNameBytes = 32;  // ".ordelux-" 16 hex digits ".tmp" and its end
// One temporary file at a time for each picture at work: more than the most jobs a run takes.
constexpr std::size_t kSlots = 2048;
constexpr std::time_t kStaleSeconds = 60 * 60;

enum SlotState : int { kFree, kFilling, kRecorded };

struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[kNameBytes] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

std::array<Slot, kSlots> g_slots;

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls: unlinkat, sigaction, raise.
void removeAndEnd(int signal) {
    for (Slot& slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == kRecorded)
            ::unlinkat(slot.folder, slot.name, 0);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    // Delivered once this handler returns, with the signal's own ending and exit status.
    ::raise(signal);
}

}  // namespace

void removeTemporariesOnSignals() {
    for (const int signal : kSignals) {
        struct sigaction before {};
        ::sigaction(signal, nullptr, &before);
        if (before.sa_handler == SIG_IGN) continue;  // as nohup and background jobs ask
        struct sigaction handler {};
        handler.sa_handler = removeAndEnd;
        sigemptyset(&handler.sa_mask);
        for (const int other : kSignals) sigaddset(&handler.sa_mask, other);
        ::sigaction(signal, &handler, nullptr);
    }
}

RecordedTemporary::RecordedTemporary(int folder, const QByteArray& name) {
    if (name.size() >= qsizetype(kNameBytes)) return;
    for (std::size_t i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        g_slots[i].folder = folder;
        std::memcpy(g_slots[i].name, name.constData(), std::size_t(name.size()) + 1);
        g_slots[i].state.store(kRecorded, std::memory_order_release);
        slot_ = int(i);
        return;
    }
}

RecordedTemporary::~RecordedTemporary() {
    if (slot_ >= 0) g_slots[std::size_t(slot_)].state.store(kFree, std::memory_order_release);
}

bool isTemporaryName(const char* name) {
    constexpr const char* kStart = ".ordelux-";
    constexpr const char* kEnd = ".tmp";
    if (std::strlen(name) != 9 + 16 + 4) return false;
    if (std::strncmp(name, kStart, 9) != 0 || std::strcmp(name + 25, kEnd) != 0) return false;
    for (int i = 9; i < 25; ++i)
        if (!std::strchr("0123456789abcdef", name[i]) || name[i] == '\0') return false;
    return true;
}

namespace {

// A lock of the whole file that belongs to its open file, not to the process: it lasts as long
// as a descriptor of that open file does, and the kernel drops it when the last one closes,
// however the process ended. 0, or the system's error.
int lockWholeFile(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// Errors of a file system that keeps no such locks: there no sweep can take a file either.
bool locksUnsupported(int error) {
    return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP;
}

// File systems whose locks may be kept on this machine only, while a writer on another one
// writes into the same folder.
bool locksMayStayOnThisMachine(int folder) {
    struct statfs where {};
    if (::fstatfs(folder, &where) != 0) return true;
    switch (static_cast<unsigned long>(where.f_type)) {
        case 0x6969:      // NFS
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x517B:      // SMB
        case 0x65735546:  // FUSE (sshfs and the like)
        case 0x00C36400:  // Ceph
        case 0x01021997:  // 9P
        case 0x5346414F:  // AFS
            return true;
        default:
            return false;
    }
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// This user's ordinary file, not a link and not another user's, whoever runs.
bool isOwnFile(const struct stat& file) {
    return S_ISREG(file.st_mode) && file.st_uid == ::geteuid();
}

// Removes the leftover at the name when it is still the file seen in the listing and no writer
// holds it: the sweep's read lock is refused while a writer holds its write lock, and a writer
// that comes after it finds its file unlinked and makes another.
void takeWhenUnheld(int folder, const char* name, const struct stat& seen) {
    const int fd =
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    struct stat still {};
    if (::fstat(fd, &opened) == 0 && sameFile(opened, seen) && isOwnFile(opened) &&
        lockWholeFile(fd, F_RDLCK) == 0 &&
        ::fstatat(folder, name, &still, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(still, opened))
        ::unlinkat(folder, name, 0);
    ::close(fd);
}

void sweepFolder(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const bool byAgeToo = locksMayStayOnThisMachine(listing);
    const std::time_t staleBefore = std::time(nullptr) - kStaleSeconds;
    while (const dirent* entry = ::readdir(entries)) {
        if (!isTemporaryName(entry->d_name)) continue;
        struct stat file {};
        if (::fstatat(listing, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Another user's file in a shared folder is theirs, even to root.
        if (!isOwnFile(file)) continue;
        if (byAgeToo && file.st_mtime >= staleBefore) continue;
        takeWhenUnheld(listing, entry->d_name, file);
    }
    ::closedir(entries);
}

// Whether this run has not swept the folder yet; from now on it has.
bool firstSweepOf(int folder) {
    // A folder is known by its device, its inode and when it was made: a new folder may be
    // given the inode of one removed before, and is swept all the same.
    struct statx self {};
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &self) != 0) return true;
    const bool born = self.stx_mask & STATX_BTIME;
    const auto key =
        std::tuple(self.stx_dev_major, self.stx_dev_minor, self.stx_ino,
                   born ? self.stx_btime.tv_sec : 0, born ? self.stx_btime.tv_nsec : 0);
    static std::mutex mutex;
    static std::set<std::remove_const_t<decltype(key)>> swept;
    std::lock_guard lock(mutex);
    return swept.insert(key).second;
}

}  // namespace

NewTemporary createTemporary(int folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            QStringLiteral(".ordelux-%1.tmp")
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                .toLatin1();
        const int fd = ::openat(folder, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST) return {-1, name, errno};
            continue;
        }
        // Between its making and its lock, a sweep beside may have taken the file (it holds it
        // now, or has unlinked it): another is made.
        const int locked = lockWholeFile(fd, F_WRLCK);
        if (locked == EAGAIN || locked == EACCES) {
            ::close(fd);
            continue;
        }
        struct stat file {};
        const int error = locked != 0 && !locksUnsupported(locked) ? locked
                          : ::fstat(fd, &file) != 0                ? errno
                                                                   : 0;
        if (error != 0) {
            ::unlinkat(folder, name.constData(), 0);
            ::close(fd);
            return {-1, name, error};
        }
        if (file.st_nlink > 0) return {fd, name, 0};
        ::close(fd);
    }
    return {-1, {}, EEXIST};
}

void sweepLeftovers(int folder, SweepWhen when) {
    if (firstSweepOf(folder) || when == SweepWhen::Now) sweepFolder(folder);
}

void sweepLeftovers(const QString& folder, SweepWhen when) {
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    sweepLeftovers(fd, when);
    ::close(fd);
}

}  // namespace ordelux
