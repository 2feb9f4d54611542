// The folder an applied wallpaper is kept in, and folders made for written files.
#include "desktops/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "desktops/desktop_error.h"
#include "imageio/file_path.h"

namespace ordelux {

namespace {

Status folderRefused(DesktopError error, const QString& folder) {
    Failure refused(error);
    refused.path = folder;
    return Status::failure(refused);
}

}  // namespace

// A zero from makeFolders means success; any other value is a system error number, kept as the
// cause beneath FolderNotMade.
Status makeFolder(const QString& folder, unsigned mode) {
    const int error = makeFolders(folder, mode);
    if (error == 0) return Status::success();
    Failure notMade(SaveError::FolderNotMade);
    notMade.path = folder;
    return Status::failure(std::move(notMade).because(saveFailureOf(error, FailedAt::Folder)));
}

Status prepareDataFolder(const QString& folder) {
    // A folder already there keeps its permissions and is only judged below. A new one gets 0700,
    // which no umask can widen, so it passes the write check.
    if (examinePath(folder) != PathKind::Directory) {
        const Status made = makeFolder(folder, 0700);
        if (!made.ok()) return made;
    }
    const QByteArray native = nativePath(folder);
    const QString shown = displayedPath(folder);
    struct stat entry {};
    // The folder may be the user's own link to one elsewhere, not someone else's.
    if (::lstat(native.constData(), &entry) == 0 && S_ISLNK(entry.st_mode) &&
        entry.st_uid != ::geteuid())
        return folderRefused(DesktopError::DataFolderForeignLink, shown);
    // Unlike lstat, stat follows a link and refills entry, so the owner and mode tested next are
    // those of the folder itself; both checks rely on this call coming first.
    if (::stat(native.constData(), &entry) != 0 || !S_ISDIR(entry.st_mode))
        return folderRefused(DesktopError::DataFolderUnusable, shown);
    if (entry.st_uid != ::geteuid()) return folderRefused(DesktopError::DataFolderNotOwn, shown);
    // Either bit is enough to refuse: 0775 fails on the group's, 0755 passes.
    if (entry.st_mode & (S_IWGRP | S_IWOTH))
        return folderRefused(DesktopError::DataFolderWritableByOthers, shown);
    return Status::success();
}

}  // namespace ordelux
