// Helpers of the picture-file tests: encoded bytes, crafted headers, runs as another user.
#pragma once

#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <functional>
#include <type_traits>
#include <variant>

#include "core/result.h"
#include "imageio/picture_errors.h"
#include "imageio/picture_loader.h"
#include "test_support.h"

namespace ordelux {

// A failure as a test's message shows it: its kind and code by number, and its values.
inline QString describe(const Failure& failure) {
    const int code = std::visit(
        [](auto c) {
            if constexpr (std::is_enum_v<decltype(c)>)
                return int(c);
            else
                return -1;
        },
        failure.code);
    return QStringLiteral("code %1.%2 (%3x%4, count %5, limit %6) %7 %8")
        .arg(failure.code.index())
        .arg(code)
        .arg(failure.width)
        .arg(failure.height)
        .arg(failure.count)
        .arg(failure.limit)
        .arg(failure.detail, failure.path);
}

// Whether a failure is the one expected: its code, and each value the expected one names.
// No code expected: any failure.
inline bool isReason(const Failure& got, const Failure& expected) {
    if (!expected.failed()) return got.failed();
    const auto named = [](qint64 want, qint64 have) { return want == 0 || want == have; };
    return got.code == expected.code && named(expected.width, got.width) &&
           named(expected.height, got.height) && named(expected.count, got.count) &&
           named(expected.limit, got.limit);
}

// A picture refused as larger than what loads, with the size named.
inline Failure tooLargePicture(qint64 width, qint64 height) {
    Failure failure(LoadError::TooLargePicture);
    failure.width = width;
    failure.height = height;
    return failure;
}

inline QByteArray encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(picture);
    return bytes;
}

// Runs `work` in a child process as the user nobody; the child's exit code is returned.
inline int asNobody(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// Root reads and writes everything: a refusal by permission bits is checked as nobody.
// `attempt` returns 0 when the refusal came as expected.
inline void expectRefusedForOthers(const TempFolder& folder, const std::function<int()>& attempt) {
    if (geteuid() == 0) {
        QFile::setPermissions(folder.root(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ExeOther);
        QCOMPARE(asNobody(attempt), 0);
    } else {
        QCOMPARE(attempt(), 0);
    }
}

// What a plain QImageReader makes of the bytes, as an opaque RGB32 picture: another decoder's
// road over the same data, for pictures whose oddities it has no trouble with.
inline QImage qtDecoded(const QByteArray& bytes, bool autoTransform = false) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(autoTransform);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

inline Result<QImage> loadBytes(const QByteArray& bytes) {
    TempFolder folder;
    writeBytes(folder.path("picture"), bytes);
    return LoadPicture(folder.path("picture"));
}

// The bytes with `count` stray bytes (no marker among them) put in at `at`.
inline QByteArray withStrayBytes(QByteArray bytes, qsizetype at, int count = 3) {
    bytes.insert(at, QByteArray(count, '\x5A'));
    return bytes;
}

inline QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// Smooth ramps, which filters and transforms predict well, with noise in a corner where none does.
inline QImage rampsAndNoise(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(width * 7919 + height);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (x < width / 4 && y < height / 4) {
                row[x] = 0xff000000u | random.generate();
            } else {
                row[x] = qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1),
                              (x * 3 + y * 5) & 255);
            }
        }
    }
    return picture;
}

// Accepts `limit` bytes, then refuses every write, as a full disk does.
class FillingDevice : public QIODevice {
  public:
    explicit FillingDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        if (written_ + size > limit_) return -1;
        written_ += size;
        return size;
    }

  private:
    qint64 limit_;
    qint64 written_ = 0;
};

inline qint64 freeBytes(const QString& folder) {
    struct statvfs info {};
    statvfs(QFile::encodeName(folder).constData(), &info);
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

}  // namespace ordelux
