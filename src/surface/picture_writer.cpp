// Writing wallpapers: through QSaveFile, so that an old file survives a failed write.
#include "surface/picture_writer.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "surface/file_path.h"
#include "surface/surface.h"

namespace {

const QString kReasonBmpLimit =
    QStringLiteral("%1×%2 ドットの画像は BMP 形式の上限を超えるため保存できません。");
const QString kReasonNothingToSave = QStringLiteral("保存する画像がありません。");
const QString kReasonIsDirectory = QStringLiteral("同じ名前のフォルダーがあります。");
const QString kReasonNoWritePermission = QStringLiteral("書き込む権限がありません。");
const QString kReasonDiskFull = QStringLiteral("ディスクの空きが足りません。");
const QString kReasonReadOnly = QStringLiteral("書き込みできない場所です。");
const QString kReasonBadName = QStringLiteral("ファイル名が正しくありません。");
const QString kReasonOther = QStringLiteral("（%1）");

// The reason of a failed open or write, from the error the system gave.
QString fileErrorReason(int error, const QString& qtMessage) {
    switch (error) {
        case EACCES:
        case EPERM:
            return kReasonNoWritePermission;
        case ENOSPC:
        case EDQUOT:
            return kReasonDiskFull;
        case EROFS:
            return kReasonReadOnly;
        case EISDIR:
            return kReasonIsDirectory;
        case ENAMETOOLONG:
        case EINVAL:
            return kReasonBadName;
        default:
            return kReasonOther.arg(qtMessage);
    }
}

// Qt reports file errors only as text made from strerror, and a failed write of a buffered

QString writeFailureReason(const QString& path, qint64 neededBytes, const QString& qtMessage) {
    const int reported = errorNumberOf(qtMessage);
    if (reported != 0) return fileErrorReason(reported, qtMessage);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(folder.constData(), W_OK) != 0) return fileErrorReason(errno, qtMessage);
    struct statvfs disk {};
    if (::statvfs(folder.constData(), &disk) == 0 &&
        qint64(disk.f_bavail) * qint64(disk.f_frsize) < neededBytes)
        return kReasonDiskFull;
    return kReasonOther.arg(qtMessage);
}

// The size of the 24-bit BMP file of a picture.
qint64 bmpFileBytes(int width, int height) {
    return 54 + (qint64(width) * 24 + 31) / 32 * 4 * height;
}

void putLe(char* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = char(value >> (8 * i) & 0xff);
}

// The 24-bit BMP of an RGB32 picture, written in large pieces as it is converted: one header,
// then the rows from the bottom up, each padded to four bytes. The whole file is never held in
// memory, and the few writes cost far less than a write per row.
bool writeBmp(QIODevice& device, const QImage& picture) {
    const int width = picture.width();
    const int height = picture.height();
    const qsizetype rowBytes = (qsizetype(width) * 24 + 31) / 32 * 4;
    char header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    putLe(header + 2, std::uint32_t(bmpFileBytes(width, height)), 4);
    putLe(header + 10, 54, 4);  // where the pixels start
    putLe(header + 14, 40, 4);  // BITMAPINFOHEADER
    putLe(header + 18, std::uint32_t(width), 4);
    putLe(header + 22, std::uint32_t(height), 4);  // positive: bottom-up rows
    putLe(header + 26, 1, 2);                      // planes
    putLe(header + 28, 24, 2);                     // bits per pixel; no compression
    putLe(header + 34, std::uint32_t(rowBytes * height), 4);
    putLe(header + 38, std::uint32_t(picture.dotsPerMeterX()), 4);
    putLe(header + 42, std::uint32_t(picture.dotsPerMeterY()), 4);
    if (device.write(header, sizeof header) != qint64(sizeof header)) return false;

    constexpr qsizetype kPieceBytes = qsizetype(1) << 20;
    const int rowsPerPiece = int(std::max<qsizetype>(1, kPieceBytes / rowBytes));
    QByteArray piece(rowBytes * std::min(rowsPerPiece, height), Qt::Uninitialized);
    for (int row = height - 1; row >= 0;) {
        char* to = piece.data();
        const int rows = std::min(rowsPerPiece, row + 1);
        for (int i = 0; i < rows; ++i, --row) {
            const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
            auto* out = reinterpret_cast<uchar*>(to);
            // A pixel is B, G, R, A in memory: four bytes stored, the next pixel overwriting A.
            static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixels copied as their bytes");
            for (int x = 0; x + 1 < width; ++x) std::memcpy(out + 3 * x, from + x, 4);
            const QRgb last = from[width - 1];
            out[3 * (width - 1)] = uchar(qBlue(last));
            out[3 * (width - 1) + 1] = uchar(qGreen(last));
            out[3 * (width - 1) + 2] = uchar(qRed(last));
            std::memset(out + 3 * qsizetype(width), 0,
                        std::size_t(rowBytes - 3 * qsizetype(width)));
            to += rowBytes;
        }
        const qint64 bytes = qint64(rows) * rowBytes;
        if (device.write(piece.constData(), bytes) != bytes) return false;
    }
    return true;
}

}  // namespace

bool fitsInBmp(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // Qt's writer and the file header hold the file size in a signed 32-bit field.
    return bmpFileBytes(width, height) <= qint64(INT32_MAX);
}

Status SavePicture(const QImage& picture, const QString& path, const char* format) {
    const bool bmp = std::strcmp(format, "bmp") == 0;
    if (picture.isNull()) return Status::failure(kReasonNothingToSave);
    if (bmp && !fitsInBmp(picture.width(), picture.height()))
        return Status::failure(kReasonBmpLimit.arg(picture.width()).arg(picture.height()));
    if (examinePath(path) == PathKind::Directory) return Status::failure(kReasonIsDirectory);

    const qint64 needed = bmpFileBytes(picture.width(), picture.height());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(writeFailureReason(path, needed, file.errorString()));
    QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    // The same file whatever the screen; a wallpaper composed on a surface has it already.
    if (opaque.dotsPerMeterX() != kDotsPerMeter || opaque.dotsPerMeterY() != kDotsPerMeter) {
        opaque.setDotsPerMeterX(kDotsPerMeter);
        opaque.setDotsPerMeterY(kDotsPerMeter);
    }
    QString writerError;
    bool written = false;
    if (bmp) {
        written = writeBmp(file, opaque);
    } else {
        QImageWriter writer(&file, format);
        written = writer.write(opaque);
        writerError = writer.errorString();
    }
    // The write error of the device is what tells a full disk from a writer failure.
    if (!written || file.error() != QFileDevice::NoError) {
        const QString message =
            file.error() != QFileDevice::NoError ? file.errorString() : writerError;
        file.cancelWriting();
        return Status::failure(writeFailureReason(path, needed, message));
    }
    if (!file.commit())
        return Status::failure(writeFailureReason(path, needed, file.errorString()));
    return Status::success();
}
