// Writing wallpapers: through QSaveFile, so that an old file survives a failed write.
#include "surface/picture_writer.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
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

}  // namespace

bool fitsInBmp(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // Qt's writer and the file header hold the file size in a signed 32-bit field.
    return bmpFileBytes(width, height) <= qint64(INT32_MAX);
}

Status SavePicture(const QImage& picture, const QString& path, const char* format, int quality) {
    const bool bmp = std::strcmp(format, "bmp") == 0;
    if (picture.isNull()) return Status::failure(kReasonNothingToSave);
    if (bmp && !fitsInBmp(picture.width(), picture.height()))
        return Status::failure(kReasonBmpLimit.arg(picture.width()).arg(picture.height()));
    if (examinePath(path) == PathKind::Directory) return Status::failure(kReasonIsDirectory);

    const qint64 needed = bmpFileBytes(picture.width(), picture.height());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(writeFailureReason(path, needed, file.errorString()));
    QImageWriter writer(&file, format);
    if (quality >= 0) writer.setQuality(quality);
    QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    // The same file whatever the screen; a wallpaper composed on a surface has it already.
    if (opaque.dotsPerMeterX() != kDotsPerMeter || opaque.dotsPerMeterY() != kDotsPerMeter) {
        opaque.setDotsPerMeterX(kDotsPerMeter);
        opaque.setDotsPerMeterY(kDotsPerMeter);
    }
    const bool written = writer.write(opaque);
    // The write error of the device is what tells a full disk from a writer failure.
    if (!written || file.error() != QFileDevice::NoError) {
        const QString message =
            file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        file.cancelWriting();
        return Status::failure(writeFailureReason(path, needed, message));
    }
    if (!file.commit())
        return Status::failure(writeFailureReason(path, needed, file.errorString()));
    return Status::success();
}
