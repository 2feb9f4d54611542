// The formats a wallpaper is written in, in one table: each one's name, the extensions that ask
// for it, what it takes and its encoder. The window and the command line decide a file's format
// here alone.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <span>

#include "imageio/encoders/encoder.h"

namespace ordelux {

struct WrittenFormat {
    const char* name;  // as SavePicture and --format call it: "bmp", "png", "jpeg", "webp"
    std::array<const char*, 2> extensions;  // lower case, the usual one first; nullptr: no more
    bool takesQuality;                      // the encoder is told a quality of 0 to 100
    int defaultQuality;   // what both faces write when no quality is asked for; -1: takes none
    int losslessQuality;  // the quality that keeps every pixel exactly; -1: none or every one
    bool byQtPlugin;  // written by one of Qt's image format plugins, which may be missing
    bool (*fits)(int width, int height);  // whether a picture of this size can be held; null: any
    EncodeFunction encode;
    // Writes a picture on a plain frame row by row, the frame never held; null: the frame is
    // made whole and given to `encode`.
    FrameEncodeFunction encodeOnColour;
};

// Every written format, BMP (the window's own) first.
std::span<const WrittenFormat> writtenFormats();

// The format of this name ("bmp", "png", "jpeg", "webp"), or none.
const WrittenFormat* writtenFormatCalled(QByteArrayView name);

// Whether the format of this name writes a picture on a plain frame without the frame made.
bool writesOnColour(QByteArrayView name);

// The format an extension (or a format's name) stands for, whatever its case: "bmp", "png",
// "jpeg" (jpg, jpeg) or "webp"; none for any other.
std::optional<QByteArray> writtenFormatNamed(const QString& name);

// The format a file name asks for: the one of its extension, `otherwise` (BMP unless told) for
// a name whose extension is none of the table's or that has none.
QByteArray savedFormatOf(const QString& path, QByteArrayView otherwise = "bmp");

// The quality a format is written at when the user asks for `asked` (-1: none asked for).
int qualityToWrite(const WrittenFormat& format, int asked);

// The extension a file of the format is given: "bmp", "png", "jpg", "webp".
QString usualExtensionOf(QByteArrayView format);

// Every extension that asks for a format, in the table's order: bmp, png, jpg, jpeg, webp.
QStringList writtenExtensions();

// Whether this format can be written here: BMP, PNG and JPEG are ours, WebP needs Qt's image
// format plugin (asking for those loads every plugin, so it is done only for them).
bool canWriteFormat(QByteArrayView format);

}  // namespace ordelux
