// What stands at a path, and the system's error behind one of Qt's file messages.
#pragma once

#include <QString>

namespace ordelux {

// What stands at a path, for the existence tests of the load and the save.
enum class PathKind {
    Missing,       // nothing there at all
    File,          // an ordinary file (hidden or not), or a link to one
    Directory,     // a folder, or a link to one
    DanglingLink,  // a link whose target is missing
    Other,         // a device, a pipe, a socket
};
PathKind examinePath(const QString& path);

// Qt reports file errors only as text made from strerror: the error number behind one, or 0.
int errorNumberOf(const QString& qtMessage);

}  // namespace ordelux
