// File names as the desktops take them: a file:// URI of the path's bytes, or a plain path
// that must be text.
#pragma once

#include <QString>

namespace ordelux {

// The file's absolute path, cleaned, its bytes kept (QFileInfo would turn a byte that is no
// UTF-8 into U+FFFD).
QString absolutePathOf(const QString& file);

// The file:// URI of a file, its absolute path's bytes percent-encoded (a name that is no
// UTF-8 keeps its bytes, as the desktop's GIO or KIO reads them back).
QString fileUri(const QString& file);

// Whether the file's absolute path is UTF-8 text: a desktop that takes a plain path in a text
// setting cannot hold any other.
bool isTextPath(const QString& file);

}  // namespace ordelux
