// The applied wallpaper's files under the user's data folder, and their names for each change.
#include "desktops/applied_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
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

QString stampNow() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

// An applied file named after the moment: a desktop that caches pictures by name sees a new one.
QString stampedPath(const QString& path) {
    const QFileInfo file(path);
    return file.path() + QLatin1Char('/') + file.completeBaseName() + QLatin1Char('-') +
           stampNow() + QLatin1Char('.') + file.suffix();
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
    const QFileInfo info(file);
    return info.absolutePath() == QFileInfo(appliedFolder()).absoluteFilePath() &&
           stampedName().match(info.fileName()).hasMatch();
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
    // A name already taken in this millisecond gets a counter: each change a name of its own.
    for (int n = 0; n < 100; ++n) {
        const QString name = folder + QStringLiteral("/wallpaper-") + stampNow() +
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
    // compared as they are, bytes kept.
    const QString folder = appliedFolder();
    QSet<QString> keep;
    for (const QString& file : current) keep.insert(absolutePathOf(file));
    // A picture another setting still names (the lock screen's) is kept.
    for (const QString& file : lockScreenPictures(desktop)) keep.insert(absolutePathOf(file));
    // The files given to the desktop before are recorded; a file nobody recorded may be a
    // racing apply's, written and waiting for the lock, and goes only once it is old.
    const QString record = folder + QStringLiteral("/applied.list");
    QSet<QString> given;
    QFile earlier(record);
    if (earlier.open(QIODevice::ReadOnly))
        for (const QByteArray& line : earlier.readAll().split('\n'))
            if (!line.isEmpty()) given.insert(pathFromNative(line));
    constexpr qint64 kLeftOverSeconds = 600;
    const QDateTime leftOver = QDateTime::currentDateTimeUtc().addSecs(-kLeftOverSeconds);
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files)) {
        const QString path = folder + QLatin1Char('/') + entry.fileName();
        if (!stampedName().match(entry.fileName()).hasMatch() || keep.contains(path)) continue;
        if (given.contains(path) || entry.lastModified().toUTC() < leftOver) QFile::remove(path);
    }
    // What the desktop names now is recorded, the lock screen's picture too: each goes once
    // nothing names it.
    QByteArray now;
    for (const QString& file : std::as_const(keep))
        if (isStampedAppliedFile(file)) now += nativePath(file) + '\n';
    QSaveFile updated(record);
    if (updated.open(QIODevice::WriteOnly) && updated.write(now) == now.size()) updated.commit();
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
