// Writing wallpapers to disk: atomically, with the reason of a failure in the user's words.
#pragma once

#include <QImage>
#include <QString>

#include "core/result.h"

namespace ordelux {

// Writes the picture as a 24-bit BMP file (or a PNG file, format "png") at exactly this path,
// atomically: an existing file keeps its old content unless the new one was written completely.
// Symbolic links are followed. A folder, a device, a pipe or a socket at the path is refused and
// left as it is; so is a file without write permission.
// Other formats of Qt's writers ("jpeg", "webp") take a quality 0 to 100 (-1: the writer's own).
Status SavePicture(const QImage& picture, const QString& path, const char* format = "bmp",
                   int quality = -1);

// Whether SavePicture can write this format here: BMP and PNG are ours, the others need Qt's
// image format plugins (asking for those loads every plugin, so it is done only for them).
bool canWriteFormat(const QByteArray& format);

// Whether a BMP of this size stays within the format's 32-bit size fields.
bool fitsInBmp(int width, int height);

}  // namespace ordelux
