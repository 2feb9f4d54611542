// What stands at a path, and the system's error behind one of Qt's file messages.
#include "imageio/file_path.h"

#include <sys/stat.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace ordelux {

PathKind examinePath(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(native.constData(), &entry) != 0) return PathKind::Missing;
    struct stat target {};
    if (::stat(native.constData(), &target) != 0)
        return S_ISLNK(entry.st_mode) ? PathKind::DanglingLink : PathKind::Missing;
    if (S_ISREG(target.st_mode)) return PathKind::File;
    if (S_ISDIR(target.st_mode)) return PathKind::Directory;
    return PathKind::Other;
}

int errorNumberOf(const QString& qtMessage) {
    for (int e : {EACCES, EPERM, ENOSPC, EDQUOT, EROFS, EISDIR, ENAMETOOLONG, EINVAL}) {
        if (qtMessage.contains(QString::fromLocal8Bit(std::strerror(e)), Qt::CaseInsensitive))
            return e;
    }
    return 0;
}

}  // namespace ordelux
