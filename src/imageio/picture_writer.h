// Writing wallpapers to disk: atomically, with the reason of a failure in the user's words.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

#include "imageio/picture_errors.h"

namespace ordelux {

// How a file already at the name is met.
enum class AtTheName {
    Replace,         // replaced by the new one
    ReplaceOwnOnly,  // replaced only when it belongs to the runner
    Keep,            // kept: the new file is put in only while the name is free (nameTaken)
};

// Writes the picture as a 24-bit BMP file (or a PNG file, format "png") at exactly this path,
// atomically: an existing file keeps its old content unless the new one was written completely.
// Symbolic links are followed as the kernel's protection of shared folders allows them (in a
// sticky folder that anyone may write to, only the runner's own links and those of the folder's
// owner); a link to nothing is never followed into a new file. A folder, a device, a pipe or a
// socket at the path is refused and left as it is; so is a file without write permission.
// Other formats of Qt's writers ("jpeg", "webp") take a quality 0 to 100 (-1: the writer's own).
// `nameTaken`, when given, tells whether it failed because AtTheName::Keep found the name taken.
Status SavePicture(const QImage& picture, const QString& path, const char* format = "bmp",
                   int quality = -1, AtTheName atTheName = AtTheName::Replace,
                   bool* nameTaken = nullptr);

// Writes these bytes at exactly this path as SavePicture writes a picture: atomically, with the
// same rules for links and what is already there.
Status SaveBytes(const QByteArray& bytes, const QString& path,
                 AtTheName atTheName = AtTheName::Replace);

// Whether SavePicture can write this format here: BMP and PNG are ours, the others need Qt's
// image format plugins (asking for those loads every plugin, so it is done only for them).
bool canWriteFormat(const QByteArray& format);

// The format an extension (or a format's name) stands for, whatever its case: "bmp", "png",
// "jpeg" (jpg, jpeg) or "webp"; none for any other.
std::optional<QByteArray> writtenFormatNamed(const QString& name);

// The format a file name asks for by its extension; BMP for a name without a known one.
QByteArray savedFormatOf(const QString& path);

// Whether a BMP of this size stays within the format's 32-bit size fields.
bool fitsInBmp(int width, int height);

}  // namespace ordelux
