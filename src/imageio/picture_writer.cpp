// Writing wallpapers: a new file beside the old one, put in its place only once it is complete,
// and the reason of a failure taken from the system's own error.
#include "imageio/picture_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImageWriter>
#include <QRandomGenerator>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/picture_resolution.h"
#include "imageio/png_encoder.h"

namespace ordelux {

namespace {

// The system's or the encoder's own message, where none of the codes fits.
Failure bmpLimit(QSize size) {
    Failure failure(SaveError::BmpLimit);
    failure.width = size.width();
    failure.height = size.height();
    return failure;
}

Failure withDetail(SaveError which, const QString& detail) {
    Failure failure(which);
    failure.detail = detail;
    return failure;
}

// Where a failing call worked: the words for a refused permission differ.
enum class Place { File, Folder };

Failure reasonOf(int error, Place place) {
    switch (error) {
        case EACCES:
        case EPERM:
            return place == Place::File ? SaveError::FileNotWritable : SaveError::FolderNotWritable;
        case ENOENT:
            return SaveError::NoFolder;
        case ENOTDIR:
            return SaveError::NotAFolder;
        case EISDIR:
            return SaveError::IsDirectory;
        case ENOSPC:
            return SaveError::DiskFull;
        case EDQUOT:
            return SaveError::Quota;
        case EROFS:
            return SaveError::ReadOnly;
        case EFBIG:
            return SaveError::TooLarge;
        case EIO:
            return SaveError::Io;
        case EINVAL:
        case EILSEQ:
            return SaveError::BadName;
        case ENAMETOOLONG:
            return SaveError::NameTooLong;
        case ELOOP:
            return SaveError::LinkLoop;
        case ENOMEM:
            return SaveError::NoMemory;
        default:
            return withDetail(SaveError::System, QString::fromLocal8Bit(std::strerror(error)));
    }
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The file a path names once its symbolic links are followed, as a link to a wallpaper stays a
// link; the path itself when nothing is there. The error of a lookup that failed otherwise.
struct ResolvedPath {
    QString path;
    int error = 0;
};
ResolvedPath resolveLinks(const QString& path) {
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat entry {};
        if (::lstat(native(current).constData(), &entry) != 0)
            return {current, errno == ENOENT ? 0 : errno};
        if (!S_ISLNK(entry.st_mode)) return {current, 0};
        const QString target = QFileInfo(current).symLinkTarget();
        if (target.isEmpty()) return {current, EINVAL};
        current = target;
    }
    return {current, ELOOP};
}

// A file open for writing, as a device for QImageWriter: every write goes straight to the file
// and keeps the system's error of a failure.
class FileWriteDevice : public QIODevice {
  public:
    explicit FileWriteDevice(int fd) : fd_(fd) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    int error() const { return error_; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        qint64 done = 0;
        while (done < size) {
            const ssize_t wrote = ::write(fd_, data + done, std::size_t(size - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                error_ = wrote < 0 ? errno : ENOSPC;  // a write of nothing: no room left
                return -1;
            }
            done += wrote;
        }
        written_ += done;
        // The disk starts on each written megabyte while the next is made: the sync before the
        // rename then waits for the last piece only. A hint; where it fails, the sync does all.
        if (written_ - started_ >= kStartEvery) {
            ::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
            started_ = written_;
        }
        return done;
    }

  private:
    static constexpr qint64 kStartEvery = qint64(1) << 20;
    int fd_;
    int error_ = 0;
    qint64 written_ = 0;  // bytes in the file
    qint64 started_ = 0;  // bytes the disk was asked to take
};

// A new file of a name of its own in the folder, readable as the user's umask allows.
struct NewFile {
    int fd = -1;
    QString path;
    int error = 0;
};
NewFile createBeside(const QString& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            QStringLiteral("/.ordelux-%1.tmp")
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const QString path = folder + name;
        const int fd =
            ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return {fd, path, 0};
        if (errno != EEXIST) return {-1, path, errno};
    }
    return {-1, {}, EEXIST};
}

// The size of the 24-bit BMP file of a picture.
qint64 bmpFileBytes(int width, int height) {
    return 54 + (qint64(width) * 24 + 31) / 32 * 4 * height;
}

void putLe(char* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = char(value >> (8 * i) & 0xff);
}

// One row of RGB32 pixels as the BMP's B, G, R bytes (a pixel is B, G, R, A in memory).
void packRowBytes(const QRgb* from, uchar* out, int x, int width) {
    for (out += 3 * qsizetype(x); x < width; ++x, out += 3) {
        out[0] = uchar(qBlue(from[x]));
        out[1] = uchar(qGreen(from[x]));
        out[2] = uchar(qRed(from[x]));
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Four pixels at a time with one byte shuffle: a sixth of the instructions of the bytes one by
// one, on the 2 million pixels of every wallpaper. Each store writes 16 bytes of which 12 are
// the pixels; the 4 beyond are written again by the next four, so the last stores stop 6 pixels
// before the end and the rest goes byte by byte.
__attribute__((target("ssse3"))) void packRowShuffled(const QRgb* from, uchar* out, int width) {
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + 3 * qsizetype(x)),
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)), order));
    packRowBytes(from, out, x, width);
}
#endif

void packRow(const QRgb* from, uchar* out, int width) {
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixels copied as their bytes");
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) return packRowShuffled(from, out, width);
#endif
    packRowBytes(from, out, 0, width);
}

// The 24-bit BMP of an RGB32 picture, written in pieces as it is converted: one header, then
// the rows from the bottom up, each padded to four bytes. The whole file is never held in
// memory. A piece of 128 KB stays in the processor's cache on its way to the file and is taken
// from the heap, not from fresh pages the kernel must clear; the syscalls cost less than that.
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

    constexpr qsizetype kPieceBytes = qsizetype(128) << 10;
    const int rowsPerPiece = int(std::max<qsizetype>(1, kPieceBytes / rowBytes));
    QByteArray piece(rowBytes * std::min(rowsPerPiece, height), Qt::Uninitialized);
    for (int row = height - 1; row >= 0;) {
        char* to = piece.data();
        const int rows = std::min(rowsPerPiece, row + 1);
        for (int i = 0; i < rows; ++i, --row) {
            auto* out = reinterpret_cast<uchar*>(to);
            packRow(reinterpret_cast<const QRgb*>(picture.constScanLine(row)), out, width);
            std::memset(out + 3 * qsizetype(width), 0,
                        std::size_t(rowBytes - 3 * qsizetype(width)));
            to += rowBytes;
        }
        const qint64 bytes = qint64(rows) * rowBytes;
        if (device.write(piece.constData(), bytes) != bytes) return false;
    }
    return true;
}

// Writes the picture into the open file; no failure when it went well.
Failure writeInto(int fd, const QImage& picture, const char* format, int quality) {
    FileWriteDevice device(fd);
    QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    if (opaque.isNull()) return SaveError::NoMemory;
    // The same file whatever the screen; a wallpaper composed on a surface has it already.
    if (opaque.dotsPerMeterX() != kDotsPerMeter || opaque.dotsPerMeterY() != kDotsPerMeter) {
        opaque.setDotsPerMeterX(kDotsPerMeter);
        opaque.setDotsPerMeterY(kDotsPerMeter);
    }
    if (std::strcmp(format, "bmp") == 0) {
        if (writeBmp(device, opaque)) return {};
        return reasonOf(device.error() != 0 ? device.error() : EIO, Place::File);
    }
    if (std::strcmp(format, "png") == 0) {
        if (encodePng(opaque, device)) return {};
        if (device.error() != 0) return reasonOf(device.error(), Place::File);
        return SaveError::NoMemory;  // the encoder fails otherwise only short of memory
    }
    QImageWriter writer(&device, format);
    if (quality >= 0) writer.setQuality(quality);
    if (writer.write(opaque) && device.error() == 0) return {};
    if (device.error() != 0) return reasonOf(device.error(), Place::File);
    return withDetail(SaveError::Encoder, writer.errorString());
}

}  // namespace

bool canWriteFormat(const QByteArray& format) {
    if (format == "bmp" || format == "png") return true;
    return QImageWriter::supportedImageFormats().contains(format);
}

bool fitsInBmp(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // Qt's writer and the file header hold the file size in a signed 32-bit field.
    return bmpFileBytes(width, height) <= qint64(INT32_MAX);
}

Status SavePicture(const QImage& picture, const QString& path, const char* format, int quality) {
    if (picture.isNull()) return Status::failure(SaveError::NothingToSave);
    if (std::strcmp(format, "bmp") == 0 && !fitsInBmp(picture.width(), picture.height()))
        return Status::failure(bmpLimit(picture.size()));

    const ResolvedPath target = resolveLinks(path);
    if (target.error != 0) return Status::failure(reasonOf(target.error, Place::Folder));
    struct stat existing {};
    const bool replacing = ::stat(native(target.path).constData(), &existing) == 0;
    if (replacing) {
        if (S_ISDIR(existing.st_mode)) return Status::failure(SaveError::IsDirectory);
        // A device, a pipe or a socket is never turned into a file of pictures.
        if (!S_ISREG(existing.st_mode)) return Status::failure(SaveError::NotOrdinary);
        // A file its owner made read-only stays as it is, though the folder would allow a new one.
        if (::access(native(target.path).constData(), W_OK) != 0)
            return Status::failure(reasonOf(errno, Place::File));
    }

    const QString folder = QFileInfo(target.path).absolutePath();
    struct stat folderEntry {};
    if (::stat(native(folder).constData(), &folderEntry) != 0)
        return Status::failure(reasonOf(errno, Place::Folder));
    if (!S_ISDIR(folderEntry.st_mode)) return Status::failure(SaveError::NotAFolder);

    NewFile fresh = createBeside(folder);
    if (fresh.fd < 0) {
        // The folder is there and its permissions allow a new file: the file system refuses.
        const bool bitsAllow = ::access(native(folder).constData(), W_OK) == 0;
        if (fresh.error == ENOENT || ((fresh.error == EACCES || fresh.error == EPERM) && bitsAllow))
            return Status::failure(SaveError::NoFilesHere);
        return Status::failure(reasonOf(fresh.error, Place::Folder));
    }
    const QByteArray freshName = native(fresh.path);
    const auto giveUp = [&](const Failure& reason) {
        if (fresh.fd >= 0) ::close(fresh.fd);
        ::unlink(freshName.constData());
        return Status::failure(reason);
    };

    const Failure written = writeInto(fresh.fd, picture, format, quality);
    if (written.failed()) return giveUp(written);
    if (replacing) ::fchmod(fresh.fd, existing.st_mode & 07777);  // the old file's permissions
    // On the disk before it takes the old file's place; a file system without syncing is fine.
    if (::fsync(fresh.fd) != 0 && errno != EINVAL && errno != EROFS)
        return giveUp(reasonOf(errno, Place::File));
    const int closed = ::close(fresh.fd);
    fresh.fd = -1;
    if (closed != 0 && errno != EINTR) return giveUp(reasonOf(errno, Place::File));
    if (::rename(freshName.constData(), native(target.path).constData()) != 0)
        return giveUp(reasonOf(errno, Place::Folder));
    return Status::success();
}

}  // namespace ordelux
