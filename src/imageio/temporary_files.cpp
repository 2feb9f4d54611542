// The writer's temporary files: a table of their names that a signal handler can read without
// a lock, and the sweep of stale ones.
#include "imageio/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <tuple>
#include <type_traits>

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

void sweepStaleTemporaries(int folder) {
    // A folder is known by its device, its inode and when it was made: a new folder may be
    // given the inode of one removed before, and is swept all the same.
    struct statx self {};
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &self) != 0) return;
    const bool born = self.stx_mask & STATX_BTIME;
    const auto key =
        std::tuple(self.stx_dev_major, self.stx_dev_minor, self.stx_ino,
                   born ? self.stx_btime.tv_sec : 0, born ? self.stx_btime.tv_nsec : 0);
    static std::mutex mutex;
    static std::set<std::remove_const_t<decltype(key)>> swept;
    {
        std::lock_guard lock(mutex);
        if (!swept.insert(key).second) return;
    }
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const std::time_t staleBefore = std::time(nullptr) - kStaleSeconds;
    while (const dirent* entry = ::readdir(entries)) {
        if (!isTemporaryName(entry->d_name)) continue;
        struct stat file {};
        if (::fstatat(listing, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Another user's file in a shared folder is theirs, even to root.
        if (!S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) continue;
        if (file.st_mtime >= staleBefore) continue;
        ::unlinkat(listing, entry->d_name, 0);
    }
    ::closedir(entries);
}

}  // namespace ordelux
