// The table of written formats and the rule of names and extensions read from it.
#include "imageio/encoders/written_format.h"

#include <QFileInfo>
#include <QImageWriter>

#include "imageio/encoders/bmp_encoder.h"
#include "imageio/encoders/jpeg_encoder.h"
#include "imageio/encoders/png_encoder.h"
#include "imageio/encoders/webp_encoder.h"
#include "imageio/picture_errors.h"

namespace ordelux {

namespace {

// Fits encodePng to the signature the table's encode field holds and passes on the resolution
// alone: the quality goes unused, and level, bands and threads keep PngEncoding's defaults.
Failure encodePngFile(const QImage& opaque, QIODevice& device, const EncodeSettings& settings) {
    PngEncoding encoding;
    encoding.dotsPerMeter = settings.dotsPerMeter;
    if (encodePng(opaque, device, encoding)) return {};
    return SaveError::NoMemory;  // unless the device refused a write, memory ran out
}

// Fields are given by position, in WrittenFormat's order. Slot 0 of the extensions must hold the
// usual one, since usualExtensionOf reads it unchecked.
constexpr std::array<WrittenFormat, 4> kWrittenFormats{{
    {"bmp", {"bmp", nullptr}, false, -1, -1, false, fitsInBmp, encodeBmp, encodeBmpOnColour},
    {"png", {"png", nullptr}, false, -1, -1, false, nullptr, encodePngFile, nullptr},
    {"jpeg", {"jpg", "jpeg"}, true, 90, -1, false, nullptr, encodeJpeg, nullptr},
    // Qt's WebP writer is lossless exactly at quality 100.
    {"webp", {"webp", nullptr}, true, 90, 100, true, nullptr, encodeWebP, nullptr},
}};

}  // namespace

std::span<const WrittenFormat> writtenFormats() { return kWrittenFormats; }

// Matches exactly, so "JPEG" and "jpg" both find nothing here; writtenFormatNamed is the lookup
// that accepts either. The pointer leads into the static table, so it stays valid and is not to be
// freed.
const WrittenFormat* writtenFormatCalled(QByteArrayView name) {
    for (const WrittenFormat& format : kWrittenFormats)
        if (name == format.name) return &format;
    return nullptr;
}

bool writesOnColour(QByteArrayView name) {
    const WrittenFormat* format = writtenFormatCalled(name);
    return format && format->encodeOnColour;
}

std::optional<QByteArray> writtenFormatNamed(const QString& name) {
    const QString lower = name.toLower();
    for (const WrittenFormat& format : kWrittenFormats) {
        if (lower == QLatin1String(format.name)) return QByteArray(format.name);
        // The null test matters: a null QLatin1String equals an empty string, so without it a path
        // with no extension would match BMP's unused slot and savedFormatOf would never reach its
        // fallback.
        for (const char* extension : format.extensions)
            if (extension && lower == QLatin1String(extension)) return QByteArray(format.name);
    }
    return std::nullopt;
}

QByteArray savedFormatOf(const QString& path, QByteArrayView otherwise) {
    return writtenFormatNamed(QFileInfo(path).suffix()).value_or(otherwise.toByteArray());
}

// 0 is a real quality, so only a negative one means none was asked for: JPEG asked at -1 gets 90,
// at 0 gets 0, and PNG asked at 80 gets -1.
int qualityToWrite(const WrittenFormat& format, int asked) {
    if (!format.takesQuality) return -1;
    return asked >= 0 ? asked : format.defaultQuality;
}

QString usualExtensionOf(QByteArrayView format) {
    const WrittenFormat* written = writtenFormatCalled(format);
    return written ? QString::fromLatin1(written->extensions[0]) : QString::fromLatin1(format);
}

QStringList writtenExtensions() {
    QStringList extensions;
    for (const WrittenFormat& format : kWrittenFormats)
        for (const char* extension : format.extensions)
            if (extension) extensions << QString::fromLatin1(extension);
    return extensions;
}

bool canWriteFormat(QByteArrayView format) {
    const WrittenFormat* written = writtenFormatCalled(format);
    if (!written) return false;
    return !written->byQtPlugin ||
           QImageWriter::supportedImageFormats().contains(QByteArray(written->name));
}

}  // namespace ordelux
