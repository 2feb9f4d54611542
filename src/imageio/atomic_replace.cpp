// The atomic, link-safe replace: the way to the name walked one folder at a time, a locked
// temporary file beside the old one, synced, then renamed over it (or, where a file is to be
// kept, put in only while the name is free).
#include "imageio/atomic_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QList>
#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>

#include "imageio/file_path.h"
#include "imageio/picture_errors.h"

namespace ordelux {

namespace {

Failure withDetail(SaveError which, const QString& detail) {
    Failure failure(which);
    failure.detail = detail;
    return failure;
}

// A descriptor that closes itself.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// The kernel's rule for links in shared folders (fs.protected_symlinks), kept here whatever
// that setting is, since the writer follows the final link itself: in a sticky folder anyone
// may write to, a link is followed only when it belongs to the runner or to the folder's owner.
bool mayFollow(const struct stat& folder, const struct stat& link) {
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Where a path leads: its folder held open and the name in it, every link on the way followed
// by the rule above. The entry at the name when there is one.
struct Destination {
    Descriptor folder;
    QByteArray name;
    bool exists = false;
    struct stat entry {};
    Failure error;  // why the path leads nowhere a file could be written
};

QByteArray readLink(int folder, const QByteArray& name) {
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(folder, name.constData(), target.data(), target.size());
    if (length <= 0 || length >= target.size()) return {};
    target.truncate(length);
    return target;
}

std::deque<QByteArray> namesOf(const QByteArray& path) {
    std::deque<QByteArray> names;
    for (const QByteArray& name : path.split('/'))
        if (!name.isEmpty() && name != ".") names.push_back(name);
    return names;
}

Destination walkTo(const QString& path) {
    Destination to;
    const auto refuse = [&to](Failure why) {
        to.error = std::move(why);
        return std::move(to);
    };
    const QByteArray native = nativePath(path);
    if (native.isEmpty()) return refuse(SaveError::BadName);
    std::deque<QByteArray> names = namesOf(native);
    if (names.empty()) return refuse(SaveError::IsDirectory);
    const auto openRoot = [&](bool absolute) {
        to.folder.reset(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    };
    openRoot(native.startsWith('/'));
    QByteArray walked = native.startsWith('/') ? QByteArray("/") : QByteArray();
    struct stat folder {};
    bool finalNameFromLink = false;
    int links = 0;
    while (!names.empty()) {
        if (to.folder.get() < 0 || ::fstat(to.folder.get(), &folder) != 0)
            return refuse(saveFailureOf(errno, FailedAt::Folder));
        const QByteArray name = names.front();
        names.pop_front();
        const bool last = names.empty();
        struct stat entry {};
        if (::fstatat(to.folder.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !last) return refuse(saveFailureOf(errno, FailedAt::Folder));
            // A link to nothing is never followed into a new file.
            if (finalNameFromLink) return refuse(SaveError::DanglingLink);
            to.name = name;
            return to;
        }
        if (S_ISLNK(entry.st_mode)) {
            if (++links > 40) return refuse(saveFailureOf(ELOOP, FailedAt::Folder));
            if (!mayFollow(folder, entry))
                return refuse(withDetail(SaveError::ForeignLink,
                                         displayedPath(pathFromNative(walked + name))));
            const QByteArray target = readLink(to.folder.get(), name);
            if (target.isEmpty()) return refuse(saveFailureOf(EINVAL, FailedAt::Folder));
            const std::deque<QByteArray> more = namesOf(target);
            names.insert(names.begin(), more.begin(), more.end());
            if (target.startsWith('/')) {
                openRoot(true);
                walked = "/";
            }
            if (last) finalNameFromLink = true;
            if (names.empty()) return refuse(SaveError::IsDirectory);  // a link to "/"
            continue;
        }
        if (last) {
            to.name = name;
            to.exists = true;
            to.entry = entry;
            return to;
        }
        if (!S_ISDIR(entry.st_mode)) return refuse(saveFailureOf(ENOTDIR, FailedAt::Folder));
        to.folder.reset(::openat(to.folder.get(), name.constData(),
                                 O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        walked += name + '/';
    }
    return to;
}

// Puts the finished file at the name. Kept: only while the name is still free, in one step,
// so that of two runs writing one name exactly one wins. The system's error, or 0.
int putInPlace(int folder, const QByteArray& fresh, const QByteArray& name, AtTheName atTheName) {
    if (atTheName != AtTheName::Keep)
        return ::renameat(folder, fresh.constData(), folder, name.constData()) == 0 ? 0 : errno;
    if (::renameat2(folder, fresh.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without that kind of rename: a second name for the file, made only when
    // the name is free, then the temporary name dropped.
    if (::linkat(folder, fresh.constData(), folder, name.constData(), 0) != 0) return errno;
    ::unlinkat(folder, fresh.constData(), 0);
    return 0;
}

}  // namespace

AtomicReplace::AtomicReplace(const QString& path, AtTheName atTheName) : atTheName_(atTheName) {
    Destination to = walkTo(path);
    if (to.error.failed()) {
        failure_ = std::move(to.error);
        return;
    }
    folder_ = to.folder.release();
    name_ = to.name;
    if (to.exists) {
        if (S_ISDIR(to.entry.st_mode)) {
            failure_ = SaveError::IsDirectory;
            return;
        }
        // A device, a pipe or a socket is never turned into a file of pictures.
        if (!S_ISREG(to.entry.st_mode)) {
            failure_ = SaveError::NotOrdinary;
            return;
        }
        if (atTheName == AtTheName::Keep) {
            nameTaken_ = true;
            failure_ = SaveError::NameTaken;
            return;
        }
        if (atTheName == AtTheName::ReplaceOwnOnly && to.entry.st_uid != ::geteuid()) {
            failure_ = SaveError::NotOwnFile;
            return;
        }
        // A file its owner made read-only stays as it is, though the folder would allow a new one.
        if (::faccessat(folder_, name_.constData(), W_OK, 0) != 0) {
            failure_ = saveFailureOf(errno, FailedAt::File);
            return;
        }
        exists_ = true;
        existingMode_ = to.entry.st_mode & 07777;
    }

    sweepLeftovers(folder_);
    const NewTemporary fresh = createTemporary(folder_);
    if (fresh.fd < 0) {
        // The folder is there and its permissions allow a new file: the file system refuses.
        const bool bitsAllow = ::faccessat(folder_, ".", W_OK, 0) == 0;
        if (fresh.error == ENOENT || ((fresh.error == EACCES || fresh.error == EPERM) && bitsAllow))
            failure_ = SaveError::NoFilesHere;
        else
            failure_ = saveFailureOf(fresh.error, FailedAt::Folder);
        return;
    }
    fd_ = fresh.fd;
    temporaryName_ = fresh.name;
    record_.emplace(folder_, temporaryName_);
    // The file is checked for errors as it closes before the rename; its lock is held until the
    // rename is done, so that no sweep takes it in between.
    lockHolder_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (lockHolder_ < 0) giveUp(saveFailureOf(errno, FailedAt::Folder));
}

AtomicReplace::~AtomicReplace() {
    if (fd_ >= 0 || lockHolder_ >= 0) giveUp({});
    record_.reset();
    if (folder_ >= 0) ::close(folder_);
}

Status AtomicReplace::giveUp(Failure why) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporaryName_.isEmpty()) ::unlinkat(folder_, temporaryName_.constData(), 0);
    if (lockHolder_ >= 0) ::close(lockHolder_);
    lockHolder_ = -1;
    if (why.failed()) failure_ = why;
    return Status::failure(std::move(why));
}

Status AtomicReplace::commit() {
    if (failure_.failed()) return Status::failure(failure_);
    if (exists_) ::fchmod(fd_, existingMode_);  // the old file's permissions
    // On the disk before it takes the old file's place; a file system without syncing is fine.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        return giveUp(saveFailureOf(errno, FailedAt::File));
    const int closed = ::close(fd_);
    const int closeError = errno;
    fd_ = -1;
    if (closed != 0 && closeError != EINTR)
        return giveUp(saveFailureOf(closeError, FailedAt::File));
    if (const int error = putInPlace(folder_, temporaryName_, name_, atTheName_)) {
        if (error == EEXIST) nameTaken_ = true;
        return giveUp(error == EEXIST ? Failure(SaveError::NameTaken)
                                      : saveFailureOf(error, FailedAt::Folder));
    }
    temporaryName_.clear();  // it is the file at the name now
    ::close(lockHolder_);
    lockHolder_ = -1;
    return Status::success();
}

}  // namespace ordelux
