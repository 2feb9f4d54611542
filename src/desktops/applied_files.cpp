// The applied wallpaper's files under the user's data folder, and their names for each change.
#include "desktops/applied_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>

#include "desktops/data_folder.h"
#include "desktops/desktop_traits.h"
#include "desktops/file_uri.h"
#include "desktops/lock_screen.h"
#include "imageio/encoders/written_format.h"
#include "imageio/file_path.h"

namespace ordelux {

namespace {

// A written format's usual extension: JPEG files end in .jpg.
QString extensionOf(const QByteArray& format) { return usualExtensionOf(format); }

// A small file's bytes, read by its path's bytes; none when it cannot be read.
QByteArray nativeFileBytes(const QString& path) {
    QByteArray bytes;
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return bytes;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// Replaces a small file whole (a new file renamed over it), by its path's bytes.
void replaceNativeFile(const QString& path, const QByteArray& bytes) {
    const QByteArray target = nativePath(path);
    const QByteArray temporary = target + ".new";
    const int fd = ::open(temporary.constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    if (::close(fd) == 0 && written && ::rename(temporary.constData(), target.constData()) == 0)
        return;
    ::unlink(temporary.constData());
}

QString stampOf(qint64 msecsSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC)
        .toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

// The moment a stamped name is named after, never one given before in this folder: racing runs
// that start in the same millisecond would otherwise write the same name and replace each
// other's wallpaper before either applies it. The last moment given is kept in the folder's
// applied.stamp, read and written under that file's lock; each new one is later.
// `folder` is made ready (prepareDataFolder) already.
QString uniqueStampIn(const QString& folder) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QByteArray path = nativePath(folder + QStringLiteral("/applied.stamp"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return stampOf(now);
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    char text[32] = {};
    const ssize_t n = locked == 0 ? ::pread(fd, text, sizeof text - 1, 0) : -1;
    const qint64 last = n > 0 ? QByteArray(text, int(n)).trimmed().toLongLong() : 0;
    const qint64 stamp = std::max(now, last + 1);
    const QByteArray written = QByteArray::number(stamp) + '\n';
    if (locked == 0 && ::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, written.constData(), size_t(written.size()), 0);
    ::close(fd);  // and with it the lock
    return stampOf(stamp);
}

QString uniqueStamp(const QString& folder) {
    if (!prepareDataFolder(folder).ok()) return stampOf(QDateTime::currentMSecsSinceEpoch());
    return uniqueStampIn(folder);
}

// An applied file named after the moment: a desktop that caches pictures by name sees a new one.
QString stampedPath(const QString& path) {
    const QFileInfo file(path);
    return file.path() + QLatin1Char('/') + file.completeBaseName() + QLatin1Char('-') +
           uniqueStamp(file.path()) + QLatin1Char('.') + file.suffix();
}

const QRegularExpression& stampedName() {
    static const QRegularExpression name(QStringLiteral("^wallpaper-\\d{17}(-[^/]*)?\\.[a-z]+$"));
    return name;
}

}  // namespace

QString appliedWallpaperPath(const QByteArray& format) {
    // The variable's bytes as they are: Qt would read a name that is no UTF-8 as another one.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString data =
        dataHome.startsWith('/')
            ? pathFromNative(dataHome)
            : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data + QStringLiteral("/ordelux/wallpaper.") + extensionOf(format);
}

QString appliedWallpaperFile(const QByteArray& format, DesktopKind desktop) {
    const QString path = appliedWallpaperPath(format);
    return traitsOf(desktop).newNamePerChange ? stampedPath(path) : path;
}

QString appliedFolder() { return QFileInfo(appliedWallpaperPath("bmp")).path(); }

bool isStampedAppliedFile(const QString& file) {
    // Compared as text, so that a folder whose name is no UTF-8 keeps its bytes.
    const QString path = absolutePathOf(file);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return path.left(slash) == absolutePathOf(appliedFolder()) &&
           stampedName().match(path.mid(slash + 1)).hasMatch();
}

Result<QString> freshAppliedName(const QString& file) {
    using R = Result<QString>;
    const QString folder = appliedFolder();
    if (const Status ready = prepareDataFolder(folder); !ready.ok()) return R::failure(ready.error);
    // Lower case: the stamped names' pattern, whatever the written file's extension.
    QString extension = QFileInfo(file).suffix().toLower();
    static const QRegularExpression plain(QStringLiteral("^[a-z]+$"));
    if (!plain.match(extension).hasMatch()) extension = QStringLiteral("img");
    const QByteArray from = nativePath(file);
    int error = 0;
    // A name taken all the same (a file put there by hand) gets a counter.
    const QString stamp = uniqueStampIn(folder);
    for (int n = 0; n < 100; ++n) {
        const QString name = folder + QStringLiteral("/wallpaper-") + stamp +
                             (n ? QStringLiteral("-%1").arg(n) : QString()) + QLatin1Char('.') +
                             extension;
        if (QFileInfo::exists(name)) continue;
        if (::link(from.constData(), nativePath(name).constData()) == 0) return R::success(name);
        error = errno;
        if (error == EEXIST) continue;
        // Another file system, or one without links: the same bytes under the new name.
        if (QFile::copy(file, name)) return R::success(name);
        break;
    }
    Failure unwritten = saveFailureOf(error ? error : EIO, FailedAt::Folder);
    unwritten.path = folder;
    return R::failure(unwritten);
}

void removeEarlierAppliedFiles(const QStringList& current, DesktopKind desktop) {
    // The stamped names are all in the applied folder, which holds no link: their paths are
    // compared as they are, cleaned, bytes kept.
    const QString folder = absolutePathOf(appliedFolder());
    QSet<QString> keep;
    for (const QString& file : current) keep.insert(absolutePathOf(file));
    // A picture another setting still names (the lock screen's) is kept.
    for (const QString& file : lockScreenPictures(desktop)) keep.insert(absolutePathOf(file));
    // The files given to the desktop before are recorded; a file nobody recorded may be a
    // racing apply's, written and waiting for the lock, and goes only once it is old.
    const QString record = folder + QStringLiteral("/applied.list");
    QSet<QString> given;
    for (const QByteArray& line : nativeFileBytes(record).split('\n'))
        if (!line.isEmpty()) given.insert(pathFromNative(line));
    constexpr qint64 kLeftOverSeconds = 600;
    const QDateTime leftOver = QDateTime::currentDateTimeUtc().addSecs(-kLeftOverSeconds);
    // The folder read and its files removed by their bytes: Qt would name another folder for
    // one whose name is no UTF-8.
    const QByteArray nativeFolder = nativePath(folder);
    DIR* listing = ::opendir(nativeFolder.constData());
    const time_t leftOverTime = time_t(leftOver.toSecsSinceEpoch());
    while (listing) {
        const dirent* entry = ::readdir(listing);
        if (!entry) break;
        const QString name = pathFromNative(QByteArray(entry->d_name));
        const QString path = folder + QLatin1Char('/') + name;
        if (!stampedName().match(name).hasMatch() || keep.contains(path)) continue;
        const QByteArray native = nativeFolder + '/' + entry->d_name;
        struct stat status {};
        if (::lstat(native.constData(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        if (given.contains(path) || status.st_mtime < leftOverTime) ::unlink(native.constData());
    }
    if (listing) ::closedir(listing);
    // What the desktop names now is recorded, the lock screen's picture too: each goes once
    // nothing names it.
    QByteArray now;
    for (const QString& file : std::as_const(keep))
        if (isStampedAppliedFile(file)) now += nativePath(file) + '\n';
    replaceNativeFile(record, now);
}

}  // namespace ordelux

namespace ordelux {

ApplyLock::~ApplyLock() {
    if (fd_ >= 0) ::close(fd_);
}

Status ApplyLock::take() {
    const QString folder = appliedFolder();
    if (const Status ready = prepareDataFolder(folder); !ready.ok()) return ready;
    const QByteArray path = nativePath(folder + QStringLiteral("/apply.lock"));
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    int result = fd_ < 0 ? -1 : 0;
    if (fd_ >= 0)
        while ((result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
    if (result == 0) return Status::success();
    const int error = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    Failure unopened = saveFailureOf(error, FailedAt::File);
    unopened.path = pathFromNative(path);
    return Status::failure(unopened);
}

}  // namespace ordelux
