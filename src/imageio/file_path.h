// Paths as the system holds them (bytes), what stands at a path, and files opened for reading
// without waiting on a pipe or a device.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/result.h"
#include "imageio/picture_errors.h"

namespace ordelux {

// A file name is bytes, not text: a QString carries one as UTF-8 where the bytes are UTF-8 and
// each other byte as a lone surrogate U+DC80 + byte, so that every name the system can hold
// comes back byte for byte. Names given by dialogs are UTF-8 and carry nothing special.
QString pathFromNative(const QByteArray& native);
QByteArray nativePath(const QString& path);
// A path as a message shows it: its text as the locale shows it, each byte that is no
// character in it as \xHH.
QString displayedPath(const QString& path);

// What stands at a path, for the existence tests of the load and the save.
enum class PathKind {
    Missing,       // nothing there at all
    File,          // an ordinary file (hidden or not), or a link to one
    Directory,     // a folder, or a link to one
    DanglingLink,  // a link whose target is missing
    Other,         // a device, a pipe, a socket
    TooLong,       // the path, or one of its names, is longer than the system allows
    Unreachable,   // a folder on the way cannot be entered, or is no folder
};
PathKind examinePath(const QString& path);

// Whether nothing can be found at the path, for whatever reason.
inline bool nothingAt(PathKind kind) {
    return kind == PathKind::Missing || kind == PathKind::TooLong || kind == PathKind::Unreachable;
}

// An ordinary file open for reading (fd >= 0, blocking reads), or what stands there instead.
// It is opened without blocking, so that a pipe or a device put in the file's place after it
// was looked at cannot hold the program, and checked to be an ordinary file before anything is
// read. `error` is the system's error of a failed open (EACCES: no permission to read).
struct OpenedFile {
    int fd = -1;
    PathKind kind = PathKind::Missing;
    int error = 0;
};
OpenedFile openOrdinaryFile(const QString& path);

// Makes the folder and the folders on its way, as `mkdir -p`, the last one (when it is made)
// with these permissions less the umask; 0, or the system's error.
int makeFolders(const QString& path, unsigned lastMode = 0777);

// Where a call that failed worked: a refused permission is the file's or the folder's.
enum class FailedAt { File, Folder };
// The save's code of a system error (errno), for the writer and for the folders made alike; its
// detail is the system's own message, for a face that words an error by it.
Failure saveFailureOf(int error, FailedAt place);

// Qt reports file errors only as text made from strerror: the error number behind one, or 0.
int errorNumberOf(const QString& qtMessage);

}  // namespace ordelux
