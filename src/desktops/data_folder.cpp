// The folder --apply keeps its wallpaper in: made when missing, trusted only as the user's own.
#include "cli/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_words.h"
#include "cli/wallpaper_job.h"
#include "imageio/file_path.h"

namespace ordelux {

Status prepareDataFolder(const QString& folder) {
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
        return Status::failure(
            CliWords::tr("%1 is a link that belongs to another user; not used").arg(shown));
    if (::stat(native.constData(), &entry) != 0 || !S_ISDIR(entry.st_mode))
        return Status::failure(CliWords::tr("cannot use the folder %1").arg(shown));
    if (entry.st_uid != ::geteuid())
        return Status::failure(
            CliWords::tr("the folder %1 belongs to another user; not used").arg(shown));
    if (entry.st_mode & (S_IWGRP | S_IWOTH))
        return Status::failure(
            CliWords::tr("the folder %1 may be written by others; not used (chmod go-w %1)")
                .arg(shown));
    return Status::success();
}

}  // namespace ordelux
