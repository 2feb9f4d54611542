// Writing wallpapers: a new file beside the old one, put in its place only once it is complete
// (and, where a file is to be kept, only while the name is free), links followed by the
// kernel's rule for shared folders, and the reason of a failure taken from the system's error.
#include "imageio/picture_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include <deque>
#include <utility>
#include <functional>

#include "core/picture_resolution.h"
#include "imageio/file_path.h"
#include "imageio/png_encoder.h"
#include "imageio/qt_messages.h"
#include "imageio/temporary_files.h"

namespace ordelux {

namespace {

Failure bmpLimit(QSize size) {
    Failure failure(SaveError::BmpLimit);
    failure.width = size.width();
    failure.height = size.height();
    return failure;
}

// The system's or the encoder's own message, or the link's name, where a code needs one.
Failure withDetail(SaveError which, const QString& detail) {
    Failure failure(which);
    failure.detail = detail;
    return failure;
}

// Where a failing call worked: the words for a refused permission differ.
enum class Place { File, Folder };

Failure reasonOf(int error, Place place) {
    return saveFailureOf(error, place == Place::File ? FailedAt::File : FailedAt::Folder);
}

// A descriptor that closes itself.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// The kernel's rule for links in shared folders (fs.protected_symlinks), kept here whatever
// that setting is, since the writer follows the final link itself: in a sticky folder anyone
// may write to, a link is followed only when it belongs to the runner or to the folder's owner.
bool mayFollow(const struct stat& folder, const struct stat& link) {
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Where a path leads: its folder held open and the name in it, every link on the way followed
// by the rule above. The entry at the name when there is one.
struct Destination {
    Descriptor folder;
    QByteArray name;
    bool exists = false;
    struct stat entry {};
    Failure error;  // why the path leads nowhere a file could be written
};

QByteArray readLink(int folder, const QByteArray& name) {
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(folder, name.constData(), target.data(), target.size());
    if (length <= 0 || length >= target.size()) return {};
    target.truncate(length);
    return target;
}

std::deque<QByteArray> namesOf(const QByteArray& path) {
    std::deque<QByteArray> names;
    for (const QByteArray& name : path.split('/'))
        if (!name.isEmpty() && name != ".") names.push_back(name);
    return names;
}

Destination walkTo(const QString& path) {
    Destination to;
    const auto refuse = [&to](Failure why) {
        to.error = std::move(why);
        return std::move(to);
    };
    const QByteArray native = nativePath(path);
    if (native.isEmpty()) return refuse(SaveError::BadName);
    std::deque<QByteArray> names = namesOf(native);
    if (names.empty()) return refuse(SaveError::IsDirectory);
    const auto openRoot = [&](bool absolute) {
        to.folder.reset(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    };
    openRoot(native.startsWith('/'));
    QByteArray walked = native.startsWith('/') ? QByteArray("/") : QByteArray();
    struct stat folder {};
    bool finalNameFromLink = false;
    int links = 0;
    while (!names.empty()) {
        if (to.folder.get() < 0 || ::fstat(to.folder.get(), &folder) != 0)
            return refuse(reasonOf(errno, Place::Folder));
        const QByteArray name = names.front();
        names.pop_front();
        const bool last = names.empty();
        struct stat entry {};
        if (::fstatat(to.folder.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !last) return refuse(reasonOf(errno, Place::Folder));
            // A link to nothing is never followed into a new file.
            if (finalNameFromLink) return refuse(SaveError::DanglingLink);
            to.name = name;
            return to;
        }
        if (S_ISLNK(entry.st_mode)) {
            if (++links > 40) return refuse(reasonOf(ELOOP, Place::Folder));
            if (!mayFollow(folder, entry))
                return refuse(withDetail(SaveError::ForeignLink,
                                         displayedPath(pathFromNative(walked + name))));
            const QByteArray target = readLink(to.folder.get(), name);
            if (target.isEmpty()) return refuse(reasonOf(EINVAL, Place::Folder));
            const std::deque<QByteArray> more = namesOf(target);
            names.insert(names.begin(), more.begin(), more.end());
            if (target.startsWith('/')) {
                openRoot(true);
                walked = "/";
            }
            if (last) finalNameFromLink = true;
            if (names.empty()) return refuse(SaveError::IsDirectory);  // a link to "/"
            continue;
        }
        if (last) {
            to.name = name;
            to.exists = true;
            to.entry = entry;
            return to;
        }
        if (!S_ISDIR(entry.st_mode)) return refuse(reasonOf(ENOTDIR, Place::Folder));
        to.folder.reset(::openat(to.folder.get(), name.constData(),
                                 O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        walked += name + '/';
    }
    return to;
}

// A file open for writing, as a device for the encoders: the bytes go to the file in whole
// blocks and the system's error of a failure is kept. Blocks of zeros are left as holes, which
// read as zeros: the black of a wallpaper around a small picture (most of a 6 MB BMP) then costs
// neither the copy into the file, nor the disk's time at the sync before the rename, nor the
// freeing of its blocks when a later file replaces it.
class FileWriteDevice : public QIODevice {
  public:
    explicit FileWriteDevice(int fd) : fd_(fd) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    int error() const { return error_; }

    // The last, partly filled block written and the file's length set where it ends in a hole;
    // false (the error kept) when that failed.
    bool finish() {
        if (error_ != 0) return false;
        if (staged_ > 0 && !onlyZeros(stage_, staged_) && !writeAt(stage_, staged_, placed_))
            return false;
        const qint64 length = placed_ + staged_;
        staged_ = 0;
        placed_ = length;
        if (::lseek(fd_, 0, SEEK_END) != length && ::ftruncate(fd_, length) != 0) {
            error_ = errno;
            return false;
        }
        return true;
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (size <= 0) return 0;  // (the encoders may write nothing, from no buffer)
        qint64 at = 0;
        // A block begun by an earlier piece is completed first.
        if (staged_ > 0) {
            at = std::min(size, kBlock - staged_);
            std::memcpy(stage_ + staged_, data, std::size_t(at));
            staged_ += at;
            if (staged_ < kBlock) return size;
            if (!placeBlocks(stage_, kBlock)) return -1;
            staged_ = 0;
        }
        const qint64 whole = (size - at) / kBlock * kBlock;
        if (!placeBlocks(data + at, whole)) return -1;
        at += whole;
        if (size > at) std::memcpy(stage_, data + at, std::size_t(size - at));
        staged_ = size - at;
        return size;
    }

  private:
    static constexpr qint64 kStartEvery = qint64(1) << 20;
    static constexpr qint64 kBlock = 4096;  // the file systems' usual block

    static bool onlyZeros(const char* bytes, qint64 count) {
        static const char zeros[kBlock] = {};
        return std::memcmp(bytes, zeros, std::size_t(count)) == 0;
    }

    // Whole blocks at the file's next place: each run of blocks with data in one write, the
    // blocks of zeros skipped.
    bool placeBlocks(const char* bytes, qint64 count) {
        for (qint64 at = 0; at < count;) {
            if (onlyZeros(bytes + at, kBlock)) {
                at += kBlock;
                placed_ += kBlock;
                continue;
            }
            qint64 run = kBlock;
            while (at + run < count && !onlyZeros(bytes + at + run, kBlock)) run += kBlock;
            if (!writeAt(bytes + at, run, placed_)) return false;
            at += run;
            placed_ += run;
        }
        // The disk starts on each written megabyte while the next is made: the sync before the
        // rename then waits for the last piece only. A hint; where it fails, the sync does all.
        if (placed_ - started_ >= kStartEvery) {
            ::sync_file_range(fd_, started_, placed_ - started_, SYNC_FILE_RANGE_WRITE);
            started_ = placed_;
        }
        return true;
    }

    bool writeAt(const char* bytes, qint64 count, qint64 at) {
        while (count > 0) {
            const ssize_t wrote = ::pwrite(fd_, bytes, std::size_t(count), off_t(at));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                error_ = wrote < 0 ? errno : ENOSPC;  // a write of nothing: no room left
                return false;
            }
            bytes += wrote;
            count -= wrote;
            at += wrote;
        }
        return true;
    }

    int fd_;
    int error_ = 0;
    char stage_[kBlock];  // the bytes of the block not yet complete
    qint64 staged_ = 0;
    qint64 placed_ = 0;   // bytes of the file dealt with, holes included: whole blocks
    qint64 started_ = 0;  // bytes the disk was asked to take
};

// A new file of a name of its own in the folder, readable as the user's umask allows.
struct NewFile {
    int fd = -1;
    QByteArray name;
    int error = 0;
};
NewFile createBeside(int folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            QStringLiteral(".ordelux-%1.tmp")
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                .toLatin1();
        const int fd = ::openat(folder, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return {fd, name, 0};
        if (errno != EEXIST) return {-1, name, errno};
    }
    return {-1, {}, EEXIST};
}

// Puts the finished file at the name. Kept: only while the name is still free, in one step,
// so that of two runs writing one name exactly one wins. The system's error, or 0.
int putInPlace(int folder, const QByteArray& fresh, const QByteArray& name, AtTheName atTheName) {
    if (atTheName != AtTheName::Keep)
        return ::renameat(folder, fresh.constData(), folder, name.constData()) == 0 ? 0 : errno;
    if (::renameat2(folder, fresh.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without that kind of rename: a second name for the file, made only when
    // the name is free, then the temporary name dropped.
    if (::linkat(folder, fresh.constData(), folder, name.constData(), 0) != 0) return errno;
    ::unlinkat(folder, fresh.constData(), 0);
    return 0;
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
bool writeBmp(FileWriteDevice& device, const QImage& picture, int dotsPerMeter) {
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
    putLe(header + 38, std::uint32_t(dotsPerMeter), 4);
    putLe(header + 42, std::uint32_t(dotsPerMeter), 4);
    if (device.write(header, sizeof header) != qint64(sizeof header) || device.error() != 0)
        return false;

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
        if (device.write(piece.constData(), bytes) != bytes || device.error() != 0) return false;
    }
    return true;
}

// Writes the picture into the open file; no failure when it went well.
Failure writeInto(int fd, const QImage& picture, const char* format, int quality) {
    // The reason of a failure is the writer's own: the encoders' words are kept off the terminal.
    const QtMessagesHeld quiet;
    FileWriteDevice device(fd);
    QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    if (opaque.isNull()) return SaveError::NoMemory;
    // The same resolution in the file whatever the screen. Our encoders are told it: set on a
    // picture whose pixels are shared, it would copy all of them.
    if (std::strcmp(format, "bmp") == 0) {
        if (writeBmp(device, opaque, kDotsPerMeter) && device.finish()) return {};
        return reasonOf(device.error() != 0 ? device.error() : EIO, Place::File);
    }
    if (std::strcmp(format, "png") == 0) {
        PngEncoding encoding;
        encoding.dotsPerMeter = kDotsPerMeter;
        if (encodePng(opaque, device, encoding) && device.finish()) return {};
        if (device.error() != 0) return reasonOf(device.error(), Place::File);
        return SaveError::NoMemory;  // the encoder fails otherwise only short of memory
    }
    if (opaque.dotsPerMeterX() != kDotsPerMeter || opaque.dotsPerMeterY() != kDotsPerMeter) {
        opaque.setDotsPerMeterX(kDotsPerMeter);
        opaque.setDotsPerMeterY(kDotsPerMeter);
    }
    QImageWriter writer(&device, format);
    if (quality >= 0) writer.setQuality(quality);
    if (writer.write(opaque) && device.finish()) return {};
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

std::optional<QByteArray> writtenFormatNamed(const QString& name) {
    const QString lower = name.toLower();
    if (lower == QLatin1String("bmp")) return QByteArray("bmp");
    if (lower == QLatin1String("png")) return QByteArray("png");
    if (lower == QLatin1String("jpg") || lower == QLatin1String("jpeg")) return QByteArray("jpeg");
    if (lower == QLatin1String("webp")) return QByteArray("webp");
    return std::nullopt;
}

QByteArray savedFormatOf(const QString& path) {
    return writtenFormatNamed(QFileInfo(path).suffix()).value_or(QByteArray("bmp"));
}

namespace {

// The new content through `write` into a temporary file beside the path, then in its place.
Status saveAtomically(const QString& path, AtTheName atTheName, bool* nameTaken,
                      const std::function<Failure(int fd)>& write) {
    const Destination to = walkTo(path);
    if (to.error.failed()) return Status::failure(to.error);
    const int folder = to.folder.get();
    const QByteArray& name = to.name;
    if (to.exists) {
        if (S_ISDIR(to.entry.st_mode)) return Status::failure(SaveError::IsDirectory);
        // A device, a pipe or a socket is never turned into a file of pictures.
        if (!S_ISREG(to.entry.st_mode)) return Status::failure(SaveError::NotOrdinary);
        if (atTheName == AtTheName::Keep) {
            if (nameTaken) *nameTaken = true;
            return Status::failure(SaveError::NameTaken);
        }
        if (atTheName == AtTheName::ReplaceOwnOnly && to.entry.st_uid != ::geteuid())
            return Status::failure(SaveError::NotOwnFile);
        // A file its owner made read-only stays as it is, though the folder would allow a new one.
        if (::faccessat(folder, name.constData(), W_OK, 0) != 0)
            return Status::failure(reasonOf(errno, Place::File));
    }

    sweepStaleTemporaries(folder);
    NewFile fresh = createBeside(folder);
    if (fresh.fd < 0) {
        // The folder is there and its permissions allow a new file: the file system refuses.
        const bool bitsAllow = ::faccessat(folder, ".", W_OK, 0) == 0;
        if (fresh.error == ENOENT || ((fresh.error == EACCES || fresh.error == EPERM) && bitsAllow))
            return Status::failure(SaveError::NoFilesHere);
        return Status::failure(reasonOf(fresh.error, Place::Folder));
    }
    const RecordedTemporary recorded(folder, fresh.name);
    const auto giveUp = [&](const Failure& reason) {
        if (fresh.fd >= 0) ::close(fresh.fd);
        ::unlinkat(folder, fresh.name.constData(), 0);
        return Status::failure(reason);
    };

    const Failure written = write(fresh.fd);
    if (written.failed()) return giveUp(written);
    if (to.exists) ::fchmod(fresh.fd, to.entry.st_mode & 07777);  // the old file's permissions
    // On the disk before it takes the old file's place; a file system without syncing is fine.
    if (::fsync(fresh.fd) != 0 && errno != EINVAL && errno != EROFS)
        return giveUp(reasonOf(errno, Place::File));
    const int closed = ::close(fresh.fd);
    fresh.fd = -1;
    if (closed != 0 && errno != EINTR) return giveUp(reasonOf(errno, Place::File));
    if (const int error = putInPlace(folder, fresh.name, name, atTheName)) {
        if (error == EEXIST && nameTaken) *nameTaken = true;
        return giveUp(error == EEXIST ? Failure(SaveError::NameTaken)
                                      : reasonOf(error, Place::Folder));
    }
    return Status::success();
}

}  // namespace

Status SavePicture(const QImage& picture, const QString& path, const char* format, int quality,
                   AtTheName atTheName, bool* nameTaken) {
    if (nameTaken) *nameTaken = false;
    if (picture.isNull()) return Status::failure(SaveError::NothingToSave);
    if (std::strcmp(format, "bmp") == 0 && !fitsInBmp(picture.width(), picture.height()))
        return Status::failure(bmpLimit(picture.size()));
    return saveAtomically(path, atTheName, nameTaken, [&](int fd) {
        return writeInto(fd, picture, format, quality);
    });
}

Status SaveBytes(const QByteArray& bytes, const QString& path, AtTheName atTheName) {
    return saveAtomically(path, atTheName, nullptr, [&](int fd) {
        const char* at = bytes.constData();
        qint64 left = bytes.size();
        while (left > 0) {
            const ssize_t wrote = ::write(fd, at, std::size_t(left));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) return reasonOf(wrote < 0 ? errno : ENOSPC, Place::File);
            at += wrote;
            left -= wrote;
        }
        return Failure();
    });
}

}  // namespace ordelux
