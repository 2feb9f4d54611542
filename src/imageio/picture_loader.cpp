// Pictures on disk: the road from a path to a decoded picture. The format is decided from the
// content, the structure is judged whole before any pixel is decoded, and each format's decoder
// says in its own terms whether the data was whole.
#include "imageio/picture_loader.h"

#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "imageio/decoders/png_decoder.h"
#include "imageio/decoders/qt_decoder.h"
#include "imageio/decoders/webp_decoder.h"
#include "imageio/file_path.h"
#include "imageio/formats/bmp_format.h"
#include "imageio/opaque_picture.h"
#include "imageio/picture_format.h"
#include "imageio/picture_orientation.h"
#include "imageio/picture_reasons.h"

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
                : reason::kOther.arg(QString::fromLocal8Bit(std::strerror(opened.error))));
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return R::failure(reason::kOther.arg(file.errorString()));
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
    if (data.size() != file.size()) return R::failure(reason::kOther.arg(file.errorString()));
    return R::success(std::move(data));
}

Loaded decodeJpegFile(const QByteArray& data, const JpegDecodeOptions& options) {
    Result<JpegPicture> decoded = decodeJpeg(data, options);
    if (!decoded.ok()) return Loaded::failure(decoded.error);
    return applyOrientation(std::move(decoded.value.image), decoded.value.orientation);
}

// GIF, BMP and PNG: their structure is walked first, so that a file cut short or declaring a
// picture its data cannot fill is refused before the picture's memory is taken.
Loaded decodeWalkedFile(PictureFormat format, const QByteArray& data) {
    const DeclaredPicture declared = examineStructure(format, data);
    switch (declared.completeness) {
        case Completeness::Whole:
            break;
        case Completeness::CutShort:
            return Loaded::failure(reason::kIncomplete);
        case Completeness::Damaged:
            return Loaded::failure(reason::kCorrupt);
        case Completeness::NotPicture:
            return Loaded::failure(reason::kUnknownFormat);
    }
    if (!pictureSizeAllowed(declared.width, declared.height))
        return Loaded::failure(tooLargeReason(declared.width, declared.height));
    // Qt's GIF decoder stops one dot short of the square: its true limit is named.
    if (format == PictureFormat::Gif && declared.width * declared.height >= kMaxPicturePixels)
        return Loaded::failure(
            reason::kTooLargeGif.arg(declared.width).arg(declared.height).arg(kMaxPictureSide));
    Loaded decoded =
        format == PictureFormat::Png
            ? decodePng(data)
            : decodeWithQt(format, data, QSize(int(declared.width), int(declared.height)));
    if (decoded.ok() && format == PictureFormat::Bmp) widenShortChannels(data, decoded.value);
    return decoded;
}

}  // namespace

Result<QImage> decodePicture(const QByteArray& data, const PictureLoadOptions& options) {
    const QtMessagesHeld quiet;
    const PictureFormat format = detectFormat(data);
    Loaded decoded;
    switch (format) {
        case PictureFormat::None:
            return Loaded::failure(reason::kUnknownFormat);
        case PictureFormat::Jpeg:
            decoded = decodeJpegFile(data, options.jpeg);
            break;
        case PictureFormat::WebP:
            decoded = decodeWebP(data);
            break;
        case PictureFormat::Gif:
        case PictureFormat::Bmp:
        case PictureFormat::Png:
            decoded = decodeWalkedFile(format, data);
            break;
    }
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
