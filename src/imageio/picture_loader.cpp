// Pictures on disk: the road from a path to a decoded picture. The format is decided from the
// content as the header reader tells it, and that format's handler alone loads it: its structure
// judged whole before any pixel is decoded where it can be walked, its decoder saying in its own
// terms whether the data was whole.
#include "imageio/picture_loader.h"

#include <algorithm>

#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "core/row_bands.h"
#include "imageio/decoders/heif_decoder.h"
#include "imageio/decoders/jpeg_decoder.h"
#include "imageio/file_path.h"
#include "imageio/formats/format_handler.h"
#include "imageio/formats/format_table.h"
#include "imageio/opaque_picture.h"
#include "imageio/picture_header.h"
#include "imageio/picture_reasons.h"
#include "imageio/qt_messages.h"

namespace ordelux {

namespace {

// No file larger than this is read into memory (a 16384 x 16384 24-bit BMP is 805 MB).
constexpr qint64 kMaxFileBytes = qint64(2) << 30;

using Loaded = Result<QImage>;

Result<QByteArray> readWholeFile(const QString& path) {
    using R = Result<QByteArray>;
    const OpenedFile opened = openOrdinaryFile(path);
    switch (opened.kind) {
        case PathKind::File:
            break;
        case PathKind::Directory:
            return R::failure(reason::kDirectory);
        case PathKind::DanglingLink:
            return R::failure(reason::kDanglingLink);
        case PathKind::Missing:
            return R::failure(reason::kMissing);
        case PathKind::TooLong:
            return R::failure(reason::kPathTooLong);
        case PathKind::Unreachable:
            return R::failure(reason::kUnreachable);
        case PathKind::Other:
            return R::failure(reason::kNotOrdinary);
    }
    if (opened.fd < 0)
        return R::failure(
            opened.error == EACCES || opened.error == EPERM
                ? reason::kNoReadPermission
                : reason::systemError(QString::fromLocal8Bit(std::strerror(opened.error))));
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return R::failure(reason::systemError(file.errorString()));
    }
    if (file.size() == 0) return R::failure(reason::kEmpty);
    if (file.size() > kMaxFileBytes) return R::failure(reason::kTooLargeFile);
    // Read, not mapped: a file that shrinks while mapped would end the program.
    QByteArray data;
    try {
        data = file.readAll();
    } catch (const std::bad_alloc&) {
        return R::failure(reason::kOutOfMemoryForFile);
    }
    if (data.size() != file.size()) return R::failure(reason::systemError(file.errorString()));
    return R::success(std::move(data));
}

// The most a load admitted at a size may take: what the file's own header needs, weighed at
// the admitted size. The bytes in hand may not be those the batch weighed (the file was changed
// meanwhile): declaring more than was admitted, the load is refused for want of memory before
// any decoding. Without an admitted size, the ceiling given (0: none).
Result<std::int64_t> ceilingOf(const QByteArray& data, const PictureLoadOptions& options) {
    if (!options.admittedSize) return Result<std::int64_t>::success(options.memoryCeiling);
    PictureHeader header = pictureHeaderOf(data);
    const QSize declared = header.size;
    const std::int64_t needed = pictureLoadBytes(header, options.scaleDenominator);
    header.size = *options.admittedSize;
    const std::int64_t admitted = pictureLoadBytes(header, options.scaleDenominator);
    if (needed > admitted) return Result<std::int64_t>::failure(reason::outOfMemory(declared));
    // No ceiling is no bound: a picture admitted at no size may take nothing.
    std::int64_t ceiling = std::max<std::int64_t>(1, admitted);
    if (options.memoryCeiling > 0) ceiling = std::min(ceiling, options.memoryCeiling);
    return Result<std::int64_t>::success(ceiling);
}

}  // namespace

Result<bool> LoadPictureRows(const QString& path, PictureRowSink& sink,
                             const PictureLoadOptions& options) {
    const QtMessagesHeld quiet;
    const Result<QByteArray> file = readWholeFile(path);
    if (!file.ok()) return Result<bool>::failure(file.error);
    const PictureFormat format = pictureFormatOf(file.value.left(kFormatSignatureBytes));
    if (format != PictureFormat::Jpeg && format != PictureFormat::Heif)
        return Result<bool>::success(false);
    const Result<std::int64_t> ceiling = ceilingOf(file.value, options);
    if (!ceiling.ok()) return Result<bool>::failure(ceiling.error);
    const int threads = std::max(1, options.threads);
    if (format == PictureFormat::Heif) {
        // The tiles' decoding and the colours' conversion keep to the load's threads.
        const BandShare share(threads);
        const std::optional<HeifRows> rows = decodeHeifRows(file.value, sink, ceiling.value);
        if (rows) warnOfColour(rows->colour, options);
        return Result<bool>::success(rows.has_value());
    }
    const Result<JpegPicture> decoded = decodeJpeg(
        file.value, JpegDecodeOptions{options.scaleDenominator, &sink, threads, ceiling.value});
    if (!decoded.ok()) return Result<bool>::failure(decoded.error);
    return Result<bool>::success(!decoded.value.declined);
}

Result<QImage> decodePicture(const QByteArray& data, const PictureLoadOptions& options) {
    const QtMessagesHeld quiet;
    const PictureFormat format = pictureFormatOf(data.left(kFormatSignatureBytes));
    if (format == PictureFormat::None) return Loaded::failure(reason::kUnknownFormat);
    // A decoder held to the ceiling needs the ceiling of the size it was admitted with.
    const Result<std::int64_t> ceiling = ceilingOf(data, options);
    if (!ceiling.ok()) return Loaded::failure(ceiling.error);
    PictureLoadOptions held = options;
    held.memoryCeiling = ceiling.value;
    Loaded decoded = handlerOf(format).load(data, held);
    if (!decoded.ok()) return decoded;
    const QSize size = decoded.value.size();
    if (!pictureSizeAllowed(size.width(), size.height()))
        return Loaded::failure(tooLargeReason(size.width(), size.height()));
    return opaqueOverBlack(std::move(decoded.value));
}

Result<QImage> LoadPicture(const QString& path, const PictureLoadOptions& options) {
    const QtMessagesHeld quiet;
    const Result<QByteArray> file = readWholeFile(path);
    if (!file.ok()) return Loaded::failure(file.error);
    return decodePicture(file.value, options);
}

}  // namespace ordelux
