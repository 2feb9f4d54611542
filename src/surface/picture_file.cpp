// Pictures on disk. Qt's decoders accept truncated files and guess formats from every plugin,
// so the format is decided here from the content and completeness is checked before use.
#include "surface/picture_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QSaveFile>
#include <QStringList>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "surface/surface.h"

namespace {

// Texts of the reasons, in the user's words.
const QString kReasonDirectory = QStringLiteral("フォルダーです。画像ファイルを選んでください。");
const QString kReasonDanglingLink = QStringLiteral("リンク先のファイルがありません。");
const QString kReasonMissing = QStringLiteral("ファイルが見つかりません。");
const QString kReasonNotOrdinary = QStringLiteral("通常のファイルではありません。");
const QString kReasonNoReadPermission = QStringLiteral("ファイルを読む権限がありません。");
const QString kReasonEmpty = QStringLiteral("ファイルが空です（0 バイト）。");
const QString kReasonTooLargeFile = QStringLiteral("ファイルが大きすぎます。");
const QString kReasonUnknownFormat = QStringLiteral(
    "画像ファイルではないか、対応していない形式です。"
    "読み込めるのは GIF、BMP、JPEG、PNG です。");
const QString kReasonIncomplete = QStringLiteral("ファイルが途中で切れているか、壊れています。");
const QString kReasonCorrupt = QStringLiteral("画像のデータが壊れています。");
const QString kReasonTooLargePicture =
    QStringLiteral("画像が大きすぎます（%1×%2 ドット）。読み込めるのは %3×%3 ドットまでです。");
const QString kReasonOther = QStringLiteral("（%1）");

// No file larger than this is read into memory (a 16384 x 16384 24-bit BMP is 805 MB).
constexpr qint64 kMaxFileBytes = qint64(2) << 30;

// Qt's default limit (256 MB) refuses pictures far smaller than cameras make; this one admits
// kMaxPictureSide squared even at 8 bytes a pixel.
constexpr int kAllocationLimitMB = 2 * 1024 + 64;

// Warnings of Qt's decoders on the current thread: libjpeg reports truncated and corrupt data
// only as warnings and still hands back a (partly grey) picture.
thread_local QStringList* t_decoderWarnings = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void decoderWarningCatcher(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (t_decoderWarnings && type != QtDebugMsg && context.category &&
        std::strncmp(context.category, "qt.gui.imageio", 14) == 0) {
        t_decoderWarnings->append(message);
        return;
    }
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

// The decoders' warnings stay on whatever logging rules say: they are how damage shows.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
void keepDecoderWarnings(QLoggingCategory* category) {
    if (g_previousFilter) g_previousFilter(category);
    if (std::strncmp(category->categoryName(), "qt.gui.imageio", 14) == 0)
        category->setEnabled(QtWarningMsg, true);
}

void prepareDecoders() {
    static std::once_flag once;
    std::call_once(once, [] {
        QImageReader::setAllocationLimit(kAllocationLimitMB);
        g_previousHandler = qInstallMessageHandler(decoderWarningCatcher);
        g_previousFilter = QLoggingCategory::installFilter(keepDecoderWarnings);
    });
}

class DecoderWarnings {
  public:
    DecoderWarnings() { t_decoderWarnings = &warnings_; }
    ~DecoderWarnings() { t_decoderWarnings = nullptr; }
    DecoderWarnings(const DecoderWarnings&) = delete;
    DecoderWarnings& operator=(const DecoderWarnings&) = delete;
    // Whether a warning tells of lost picture data. Stray bytes just before the end marker,
    // which some cameras write, come after the last of the picture: that picture is whole.
    bool anyDamage() const {
        for (const QString& warning : warnings_)
            if (!warning.contains(QLatin1String("extraneous bytes before marker 0xd9")))
                return true;
        return false;
    }

  private:
    QStringList warnings_;
};

std::uint32_t u16(const QByteArray& d, qint64 at) {
    return std::uint8_t(d[at]) | std::uint32_t(std::uint8_t(d[at + 1])) << 8;
}
std::uint32_t u32(const QByteArray& d, qint64 at) { return u16(d, at) | u16(d, at + 2) << 16; }

// The format from the first bytes; only the formats this program supports.
QByteArray sniffFormat(const QByteArray& d) {
    if (d.startsWith("GIF87a") || d.startsWith("GIF89a")) return "gif";
    if (d.size() >= 26 && d.startsWith("BM")) return "bmp";
    if (d.size() >= 3 && std::uint8_t(d[0]) == 0xFF && std::uint8_t(d[1]) == 0xD8 &&
        std::uint8_t(d[2]) == 0xFF)
        return "jpeg";
    if (d.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    return {};
}

// Skips a chain of GIF data sub-blocks at p; false when the file ends inside it.
bool skipGifSubBlocks(const QByteArray& d, qint64& p) {
    for (;;) {
        if (p >= d.size()) return false;
        const int length = std::uint8_t(d[p]);
        p += 1 + length;
        if (length == 0) return true;
    }
}

// Whether the first image of a GIF (the one shown) is there to its last data block.
bool gifFirstImageComplete(const QByteArray& d) {
    if (d.size() < 13) return false;
    qint64 p = 13;
    const int screenFlags = std::uint8_t(d[10]);
    if (screenFlags & 0x80) p += 3 * (qint64(1) << ((screenFlags & 7) + 1));
    for (;;) {
        if (p >= d.size()) return false;
        const int block = std::uint8_t(d[p]);
        if (block == 0x21) {  // extension: label, then sub-blocks
            p += 2;
            if (!skipGifSubBlocks(d, p)) return false;
        } else if (block == 0x2C) {  // image descriptor, local colour table, LZW data
            if (p + 10 > d.size()) return false;
            const int imageFlags = std::uint8_t(d[p + 9]);
            p += 10;
            if (imageFlags & 0x80) p += 3 * (qint64(1) << ((imageFlags & 7) + 1));
            p += 1;  // LZW minimum code size
            return skipGifSubBlocks(d, p);
        } else {
            return false;  // trailer before any image, or garbage
        }
    }
}

// Whether an RLE-compressed BMP reaches its end-of-bitmap mark inside the file.
bool bmpRleComplete(const QByteArray& d, qint64 p, bool fourBit) {
    while (p + 1 < d.size()) {
        const int count = std::uint8_t(d[p]);
        const int code = std::uint8_t(d[p + 1]);
        p += 2;
        if (count != 0) continue;    // a run of one colour
        if (code == 1) return true;  // end of bitmap
        if (code == 0) continue;     // end of line
        if (code == 2) {
            p += 2;
            continue;
        }                                                      // delta
        const qint64 bytes = fourBit ? (code + 1) / 2 : code;  // absolute run, word aligned
        p += bytes + (bytes & 1);
    }
    return false;
}

// Whether a BMP holds all the pixel data its header declares.
bool bmpComplete(const QByteArray& d) {
    if (d.size() < 26) return false;
    const qint64 pixelsAt = u32(d, 10);
    const std::uint32_t headerSize = u32(d, 14);
    qint64 width = 0, height = 0, bitsPerPixel = 0, compression = 0;
    if (headerSize == 12) {
        width = u16(d, 18);
        height = std::int16_t(u16(d, 20));
        bitsPerPixel = u16(d, 24);
    } else {
        if (d.size() < 34) return false;
        width = std::int32_t(u32(d, 18));
        height = std::int32_t(u32(d, 22));
        bitsPerPixel = u16(d, 28);
        compression = u32(d, 30);
    }
    if (compression == 1 || compression == 2) return bmpRleComplete(d, pixelsAt, compression == 2);
    if (compression == 0 || compression == 3 || compression == 6) {
        const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        return pixelsAt + rowBytes * std::abs(height) <= d.size();
    }
    return true;  // embedded JPEG or PNG: their decoders judge the data
}

// The size a GIF or BMP header declares; Qt gives none for a header without its pixels.
QSize declaredSize(const QByteArray& format, const QByteArray& d) {
    if (format == "gif" && d.size() >= 10) return QSize(int(u16(d, 6)), int(u16(d, 8)));
    if (format == "bmp" && d.size() >= 26) {
        if (u32(d, 14) == 12) return QSize(int(u16(d, 18)), int(u16(d, 20)));
        if (d.size() >= 26) {
            const qint64 height = std::int32_t(u32(d, 22));
            return QSize(int(std::min<qint64>(std::int32_t(u32(d, 18)), INT32_MAX)),
                         int(std::min<qint64>(std::abs(height), INT32_MAX)));
        }
    }
    return {};
}

bool completeAsDeclared(const QByteArray& format, const QByteArray& data) {
    if (format == "gif") return gifFirstImageComplete(data);
    if (format == "bmp") return bmpComplete(data);
    return true;  // JPEG damage shows as decoder warnings; libpng fails on a truncated PNG
}

// The picture as an opaque RGB32 image: transparent parts show their colour over black.
QImage opaqueOverBlack(QImage decoded) {
    if (!decoded.hasAlphaChannel()) return decoded.convertToFormat(QImage::Format_RGB32);
    QImage flat(decoded.size(), QImage::Format_RGB32);
    flat.fill(Qt::black);
    QPainter painter(&flat);
    painter.drawImage(0, 0, decoded);
    return flat;
}

// Room for a decoded picture of many megabytes, for the decoder to fill. It is taken in huge
// pages, and a helper thread maps them ahead of the decoder: touching 100 MB page by page costs
// a fifth of decoding a 24-megapixel JPEG, time the decoder need not wait for.
class LargePictureBuffer {
  public:
    LargePictureBuffer(QSize size, QImage::Format format) {
        constexpr qsizetype kLargeBytes = qsizetype(16) << 20;
        constexpr std::size_t kHugePage = std::size_t(2) << 20;
        if (!size.isValid() || QImage::toPixelFormat(format).bitsPerPixel() != 32) return;
        const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
        const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
        if (qsizetype(bytes) < kLargeBytes) return;
        auto mapping = std::make_shared<Mapping>(bytes + kHugePage);
        if (!mapping->address) return;
        auto* start = reinterpret_cast<uchar*>(
            (reinterpret_cast<std::uintptr_t>(mapping->address) + kHugePage - 1) / kHugePage *
            kHugePage);
#ifdef MADV_HUGEPAGE
        ::madvise(start, bytes, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
        // From the top down, as the decoder writes; older kernels refuse, and pages come on use.
        pager_ = std::thread([mapping, start, bytes] {
            constexpr std::size_t kChunk = 8 * kHugePage;
            for (std::size_t at = 0; at < bytes; at += kChunk)
                if (::madvise(start + at, std::min(kChunk, bytes - at), MADV_POPULATE_WRITE) != 0)
                    break;
        });
#endif
        // The picture owns a share of the mapping, the helper another: it lives until both end.
        image_ = QImage(
            start, size.width(), size.height(), bytesPerLine, format,
            [](void* share) { delete static_cast<std::shared_ptr<Mapping>*>(share); },
            new std::shared_ptr<Mapping>(std::move(mapping)));
    }
    ~LargePictureBuffer() {
        if (pager_.joinable()) pager_.join();
    }
    LargePictureBuffer(const LargePictureBuffer&) = delete;
    LargePictureBuffer& operator=(const LargePictureBuffer&) = delete;

    // Empty when the picture is small or the memory could not be had: the decoder then makes
    // its own.
    QImage& image() { return image_; }

  private:
    struct Mapping {
        explicit Mapping(std::size_t bytes) : length(bytes) {
            address =
                ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (address == MAP_FAILED) address = nullptr;
        }
        ~Mapping() {
            if (address) ::munmap(address, length);
        }
        void* address = nullptr;
        std::size_t length = 0;
    };
    QImage image_;
    std::thread pager_;
};

bool tooLarge(QSize size) {
    return size.width() > kMaxPictureSide || size.height() > kMaxPictureSide;
}

QString tooLargeReason(QSize size) {
    return kReasonTooLargePicture.arg(size.width()).arg(size.height()).arg(kMaxPictureSide);
}

}  // namespace

Result<QImage> LoadPicture(const QString& path) {
    prepareDecoders();
    switch (examinePath(path)) {
        case PathKind::File:
            break;
        case PathKind::Directory:
            return Result<QImage>::failure(kReasonDirectory);
        case PathKind::DanglingLink:
            return Result<QImage>::failure(kReasonDanglingLink);
        case PathKind::Missing:
            return Result<QImage>::failure(kReasonMissing);
        case PathKind::Other:
            return Result<QImage>::failure(kReasonNotOrdinary);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const int error = errorNumberOf(file.errorString());
        return Result<QImage>::failure(error == EACCES || error == EPERM
                                           ? kReasonNoReadPermission
                                           : kReasonOther.arg(file.errorString()));
    }
    if (file.size() == 0) return Result<QImage>::failure(kReasonEmpty);
    if (file.size() > kMaxFileBytes) return Result<QImage>::failure(kReasonTooLargeFile);
    // Read, not mapped: a file that shrinks while mapped would end the program.
    QByteArray data = file.readAll();
    if (data.size() != file.size())
        return Result<QImage>::failure(kReasonOther.arg(file.errorString()));

    const QByteArray format = sniffFormat(data);
    if (format.isEmpty()) return Result<QImage>::failure(kReasonUnknownFormat);

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Every word of the decoder counts, from the header on.
    DecoderWarnings warnings;
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const QSize header = declaredSize(format, data);
    const QSize declared = header.isValid() ? header : reader.size();
    if (declared.isValid() && tooLarge(declared))
        return Result<QImage>::failure(tooLargeReason(declared));

    QImage decoded;
    {
        LargePictureBuffer prepared(declared, reader.imageFormat());
        // The decoder fills a prepared picture of its size and format, or makes its own.
        if (reader.read(&prepared.image())) decoded = std::move(prepared.image());
    }
    const bool warned = warnings.anyDamage();
    if (decoded.isNull() || decoded.width() == 0 || decoded.height() == 0)
        return Result<QImage>::failure(completeAsDeclared(format, data) ? kReasonCorrupt
                                                                        : kReasonIncomplete);
    if (warned || !completeAsDeclared(format, data))
        return Result<QImage>::failure(kReasonIncomplete);
    if (tooLarge(decoded.size())) return Result<QImage>::failure(tooLargeReason(decoded.size()));
    return Result<QImage>::success(opaqueOverBlack(std::move(decoded)));
}
