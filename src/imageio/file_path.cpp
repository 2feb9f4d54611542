// Paths as bytes, what stands at a path, files opened for reading without blocking, and the
// system's error behind one of Qt's file messages.
#include "imageio/file_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ordelux {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // a byte b that is no UTF-8 becomes U+DC00 + b

bool isEscapedByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// The length of the well-formed UTF-8 sequence at `at` and its code point, or 0 when the bytes
// there are none (overlong forms, surrogates and values beyond U+10FFFF included).
int utf8Sequence(const QByteArray& bytes, qsizetype at, char32_t& code) {
    const auto byte = [&](qsizetype i) { return std::uint8_t(bytes[i]); };
    const std::uint8_t lead = byte(at);
    int length = 0;
    // The smallest code point that needs this many bytes; a smaller result means an overlong form.
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes counts as malformed, and the test keeps the loop
    // below within the array.
    if (at + length > bytes.size()) return 0;
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // C0 AF decodes to 0x2F, below the minimum of 0x80, and is refused. Surrogates must be refused
    // too: ED B2 80 would decode to U+DC80, the very unit that stands for a stray byte 80, and
    // nativePath would then give back one byte instead of three.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool hasEscapes(const QString& path) {
    for (const QChar c : path)
        if (isEscapedByte(c.unicode())) return true;
    return false;
}

PathKind kindOfError(int error) {
    switch (error) {
        case ENAMETOOLONG:
            return PathKind::TooLong;
        case EACCES:
        case ENOTDIR:
        case ELOOP:
            return PathKind::Unreachable;
        // ENOENT, the plain case of nothing there, ends here with every error not listed above.
        default:
            return PathKind::Missing;
    }
}

PathKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return PathKind::File;
    if (S_ISDIR(mode)) return PathKind::Directory;
    return PathKind::Other;
}

}  // namespace

QString pathFromNative(const QByteArray& native) {
    QString path;
    path.reserve(native.size());
    for (qsizetype at = 0; at < native.size();) {
        char32_t code = 0;
        const int length = utf8Sequence(native, at, code);
        if (length == 0) {
            path += QChar(char16_t(kEscapeBase + std::uint8_t(native[at])));
            // Only the one byte is passed over, so the next is tried as the start of a sequence of
            // its own: E9 74 gives U+DCE9 and then "t", losing no character after a bad byte.
            ++at;
            continue;
        }
        path += QString::fromUcs4(&code, 1);
        at += length;
    }
    return path;
}

QByteArray nativePath(const QString& path) {
    if (!hasEscapes(path)) return path.toUtf8();
    QByteArray native;
    QString run;  // characters between escaped bytes, encoded together
    for (const QChar c : path) {
        if (!isEscapedByte(c.unicode())) {
            run += c;
            continue;
        }
        native += run.toUtf8();
        run.clear();
        // Undoes the addition in pathFromNative: U+DCE9 less 0xDC00 is the byte E9. The run before
        // it has to be written first to keep the order.
        native += char(c.unicode() - kEscapeBase);
    }
    return native + run.toUtf8();
}

QString displayedPath(const QString& path) {
    if (!hasEscapes(path)) return path;
    QString shown;
    for (const QChar c : path) {
        // U+DCE9 is shown as \xe9. Backslashes already in the name are left as they are, so the
        // result is for reading and cannot be turned back into a path.
        if (isEscapedByte(c.unicode()))
            shown += QStringLiteral("\\x%1").arg(int(c.unicode() - kEscapeBase), 2, 16,
                                                 QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

PathKind examinePath(const QString& path) {
    const QByteArray native = nativePath(path);
    struct stat entry {};
    // lstat looks at the name itself, so a link is found even when its target is gone; the stat
    // below follows it to tell what it leads to.
    if (::lstat(native.constData(), &entry) != 0) return kindOfError(errno);
    struct stat target {};
    if (::stat(native.constData(), &target) != 0) {
        if (!S_ISLNK(entry.st_mode)) return kindOfError(errno);
        // Only ENOENT makes a link dangling. A link that loops, or whose target lies behind a
        // folder that cannot be entered, is Unreachable.
        return errno == ENOENT ? PathKind::DanglingLink : kindOfError(errno);
    }
    return kindOfMode(target.st_mode);
}

// On success the caller owns the descriptor and must close it, as OpenedFile has no destructor.
// With fd -1 and error 0 no open failed: the kind alone says why there is no file.
OpenedFile openOrdinaryFile(const QString& path) {
    // Looked at first, so that a device is never opened (opening some has effects of its own).
    const PathKind kind = examinePath(path);
    if (kind != PathKind::File) return {-1, kind, 0};
    const int fd =
        ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // examinePath has just reached the file, so EACCES here is taken as a refusal to read it;
        // kindOfError would call it Unreachable, as if a folder barred the way.
        return {-1, error == EACCES ? PathKind::File : kindOfError(error), error};
    }
    struct stat opened {};
    // Asked of the descriptor and not of the path, so the answer is about what was really opened,
    // even if the name was given to something else since examinePath. Should fstat fail, the
    // zeroed mode yields Other.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return {-1, kindOfMode(opened.st_mode), 0};
    }
    // An ordinary file: from here on, reads may wait for the disk as they always do.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, PathKind::File, 0};
}

int makeFolders(const QString& path, unsigned lastMode) {
    QByteArray native = nativePath(path);
    while (native.size() > 1 && native.endsWith('/')) native.chop(1);
    // Each end of a name is a prefix to make, parents first: "/a/b" makes "/a" with 0777 and then
    // "/a/b" with lastMode. An empty path makes nothing and returns 0.
    for (qsizetype end = 1; end <= native.size(); ++end) {
        if (end < native.size() && native[end] != '/') continue;
        const QByteArray prefix = native.left(end);
        if (::mkdir(prefix.constData(), end == native.size() ? mode_t(lastMode) : 0777) == 0)
            continue;
        // Kept before stat can overwrite errno.
        const int error = errno;
        struct stat entry {};
        // Whatever mkdir's error, a folder that already stands there will do, such as an existing
        // parent on a read-only system. Following links lets a link to a folder pass as well.
        if (::stat(prefix.constData(), &entry) == 0 && S_ISDIR(entry.st_mode)) continue;
        // EEXIST here means that something other than a folder holds the name, which saveErrorOf
        // reports as NotAFolder.
        return error == EEXIST ? ENOTDIR : error;
    }
    return 0;
}

namespace {

// The place changes the answer for EACCES and EPERM alone; the other errors mean the same for a
// file and a folder.
SaveError saveErrorOf(int error, FailedAt place) {
    switch (error) {
        case EACCES:
        case EPERM:
            return place == FailedAt::File ? SaveError::FileNotWritable
                                           : SaveError::FolderNotWritable;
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
            return SaveError::System;
    }
}

}  // namespace

Failure saveFailureOf(int error, FailedAt place) {
    Failure failure(saveErrorOf(error, place));
    failure.detail = QString::fromLocal8Bit(std::strerror(error));
    return failure;
}

// Compares against strerror's text in the current locale, so it must run under the locale the
// message was made in. The first number whose text occurs anywhere in the message wins; errors
// outside the list give 0.
int errorNumberOf(const QString& qtMessage) {
    for (int e : {EACCES, EPERM, ENOSPC, EDQUOT, EROFS, EISDIR, ENAMETOOLONG, EINVAL}) {
        if (qtMessage.contains(QString::fromLocal8Bit(std::strerror(e)), Qt::CaseInsensitive))
            return e;
    }
    return 0;
}

}  // namespace ordelux
