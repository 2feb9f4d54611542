// Writing wallpapers: the format's encoder writes into the temporary file of an atomic replace,
// which puts it in place only once it is complete.
#include "imageio/picture_writer.h"

#include "core/picture_resolution.h"
#include "imageio/file_path.h"
#include "imageio/file_write_device.h"
#include "imageio/qt_messages.h"

namespace ordelux {

namespace {

Failure bmpLimit(QSize size) {
    Failure failure(SaveError::BmpLimit);
    failure.width = size.width();
    failure.height = size.height();
    return failure;
}

// Writes the picture into the open file; no failure when it went well.
Failure writeInto(int fd, const QImage& picture, const WrittenFormat& format, int quality) {
    // The reason of a failure is the writer's own: the encoders' words are kept off the terminal.
    const QtMessagesHeld quiet;
    FileWriteDevice device(fd);
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    if (opaque.isNull()) return SaveError::NoMemory;
    // The same resolution in the file whatever the screen.
    EncodeSettings settings;
    settings.quality = qualityToWrite(format, quality);  // the same default on both faces
    settings.dotsPerMeter = kDotsPerMeter;
    const Failure encoded = format.encode(opaque, device, settings);
    if (!encoded.failed() && device.finish()) return {};
    if (device.error() != 0) return saveFailureOf(device.error(), FailedAt::File);
    return encoded;
}

}  // namespace

namespace {

// The format's checks, the atomic replace and the failure's words shared by both ways of
// saving; `write` fills the open file and says what went wrong.
template <typename Write>
Status saveWith(QSize size, const WrittenFormat* written, const char* format, const QString& path,
                AtTheName atTheName, bool* nameTaken, Write write) {
    if (!written) {
        Failure unknown(SaveError::Encoder);
        unknown.detail = QString::fromLatin1(format);
        return Status::failure(unknown);
    }
    if (written->fits && !written->fits(size.width(), size.height()))
        return Status::failure(bmpLimit(size));

    AtomicReplace replacing(path, atTheName);
    const auto told = [&](Status status) {
        if (nameTaken) *nameTaken = replacing.nameTaken();
        return status;
    };
    if (replacing.failure().failed()) return told(Status::failure(replacing.failure()));
    const Failure wrote = write(replacing.fd(), *written);
    if (wrote.failed()) return Status::failure(wrote);  // the temporary file goes with `replacing`
    return told(replacing.commit());
}

}  // namespace

Status SavePicture(const QImage& picture, const QString& path, const char* format, int quality,
                   AtTheName atTheName, bool* nameTaken) {
    if (nameTaken) *nameTaken = false;
    if (picture.isNull()) return Status::failure(SaveError::NothingToSave);
    return saveWith(picture.size(), writtenFormatCalled(format), format, path, atTheName,
                    nameTaken, [&](int fd, const WrittenFormat& written) {
                        return writeInto(fd, picture, written, quality);
                    });
}

Status SavePicture(const PictureOnColour& framed, const QString& path, const char* format,
                   AtTheName atTheName, bool* nameTaken) {
    if (nameTaken) *nameTaken = false;
    if (framed.frame.isEmpty()) return Status::failure(SaveError::NothingToSave);
    const WrittenFormat* written = writtenFormatCalled(format);
    // A format that needs the whole frame is given it by its maker, never made here.
    if (written && (!written->encodeOnColour || !liesInsideFrame(framed))) written = nullptr;
    return saveWith(framed.frame, written, format, path, atTheName, nameTaken,
                    [&](int fd, const WrittenFormat& chosen) -> Failure {
                        const QtMessagesHeld quiet;
                        FileWriteDevice device(fd);
                        EncodeSettings settings;
                        settings.dotsPerMeter = kDotsPerMeter;
                        const Failure encoded = chosen.encodeOnColour(framed, device, settings);
                        if (!encoded.failed() && device.finish()) return {};
                        if (device.error() != 0)
                            return saveFailureOf(device.error(), FailedAt::File);
                        return encoded;
                    });
}

}  // namespace ordelux
