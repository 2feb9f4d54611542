// The order and pace of a batch: sizes read from the files' headers, the memory budget, and
// the scheduler that hands out the pictures.
#include "cli/batch.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <thread>

#include "core/saturating.h"
#include "imageio/file_path.h"
#include "imageio/picture_format.h"
#include "imageio/picture_orientation.h"
#include "picture_ops/resample.h"

namespace ordelux {

namespace {

constexpr std::int64_t kMiB = std::int64_t(1) << 20;

int clampedSide(std::int64_t side) {
    return int(std::min<std::int64_t>(std::abs(side), INT32_MAX));
}

// The frame header of a JPEG and its EXIF orientation, found by walking its segments from the
// start to the scan, as the decoder reads them: the first EXIF block naming a turn decides.
void readJpegHeader(QFile& file, PictureHeader& header) {
    qint64 at = 2;
    for (int segments = 0; segments < 1000; ++segments) {
        if (!file.seek(at)) return;
        const QByteArray head = file.read(9);
        if (head.size() < 4 || std::uint8_t(head[0]) != 0xFF) return;
        const int marker = std::uint8_t(head[1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return;  // the scan: every header is behind
        const qint64 length = be16(head, 2);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && head.size() == 9) header.size = QSize(int(be16(head, 7)), int(be16(head, 5)));
        if (marker == 0xE1 && header.orientation == 1 && length > 2) {
            const QByteArray exif = file.read(length - 2 - (head.size() - 4));
            const QByteArray block = head.mid(4) + exif;
            header.orientation =
                exifOrientation(reinterpret_cast<const unsigned char*>(block.constData()),
                                std::size_t(block.size()));
        }
        at += 2 + length;
    }
}

// The size a WebP is decoded at: an animation's whole canvas (its first frame is drawn on it),
// else the size in the bitstream's own header. Invalid when the header says none.
QSize webpSize(const QByteArray& d) {
    if (d.size() < 30) return {};
    const auto le24 = [&d](qsizetype at) {
        return int(le16(d, at) | std::uint32_t(std::uint8_t(d[at + 2])) << 16);
    };
    const QByteArray chunk = d.mid(12, 4);
    if (chunk == "VP8X") return QSize(1 + le24(24), 1 + le24(27));
    if (chunk == "VP8L" && std::uint8_t(d[20]) == 0x2f) {
        const std::uint32_t bits = le32(d, 21);
        return QSize(int(bits & 0x3fff) + 1, int(bits >> 14 & 0x3fff) + 1);
    }
    if (chunk == "VP8 " && d.mid(23, 3) == "\x9d\x01\x2a")
        return QSize(int(le16(d, 26) & 0x3fff), int(le16(d, 28) & 0x3fff));
    return {};
}

}  // namespace

PictureHeader readPictureHeader(const QString& path) {
    // Never opened by name alone: a pipe among the inputs would hold the whole batch.
    const OpenedFile opened = openOrdinaryFile(path);
    if (opened.fd < 0) return {};
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return {};
    }
    const QByteArray d = file.read(64);
    PictureHeader out;
    out.fileBytes = file.size();
    // The peak of the load in bytes a pixel, as the loader works: a PNG of any depth is decoded
    // straight to four bytes a pixel and made opaque in place; a GIF is widened from a byte a
    // pixel; a JPEG may need a second picture to be turned upright.
    // The format as the loader tells it, so that a file it will refuse costs nothing here.
    const PictureFormat format = detectFormat(d);
    if (format == PictureFormat::Png && d.size() >= 26) {
        out.size = QSize(clampedSide(be32(d, 16)), clampedSide(be32(d, 20)));
        out.loadBytesPerPixel = 4;
    } else if (format == PictureFormat::Gif && d.size() >= 10) {
        out.size = QSize(int(le16(d, 6)), int(le16(d, 8)));
        out.loadBytesPerPixel = 5;
    } else if (format == PictureFormat::Bmp && d.size() >= 26) {
        out.loadBytesPerPixel = 4;
        if (le32(d, 14) == 12)
            out.size = QSize(int(le16(d, 18)), int(le16(d, 20)));
        else
            out.size = QSize(clampedSide(std::int32_t(le32(d, 18))),
                             clampedSide(std::int32_t(le32(d, 22))));
    } else if (format == PictureFormat::Jpeg) {
        out.jpeg = true;
        out.loadBytesPerPixel = 8;  // turning it upright takes a second picture
        readJpegHeader(file, out);
    } else if (format == PictureFormat::WebP) {
        out.size = webpSize(d);
        out.loadBytesPerPixel = 8;
    }
    // PictureFormat::None: the loader refuses it with its own reason, at no cost here.
    return out;
}

namespace {

// Bytes of a number like 512, 300K, 64M or 2G; nothing when it is not one.
std::optional<std::int64_t> parseBytes(const QByteArray& text) {
    QByteArray digits = text.trimmed();
    std::int64_t unit = 1;
    if (!digits.isEmpty()) {
        switch (std::toupper(digits.back())) {
            case 'K':
                unit = std::int64_t(1) << 10;
                break;
            case 'M':
                unit = std::int64_t(1) << 20;
                break;
            case 'G':
                unit = std::int64_t(1) << 30;
                break;
            default:
                break;
        }
        if (unit != 1) digits.chop(1);
    }
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok || value < 0 || value > std::numeric_limits<std::int64_t>::max() / unit) return {};
    return value * unit;
}

// A field of /proc/meminfo in bytes, or -1.
std::int64_t memInfo(const QByteArray& info, const char* field) {
    const QByteArray key = QByteArray(field) + ':';
    const qsizetype at = info.indexOf(key);
    if (at < 0) return -1;
    const qsizetype end = info.indexOf('\n', at);
    const QByteArray kb = info.mid(at + key.size(), end - at - key.size()).trimmed();
    bool ok = false;
    const qlonglong value = kb.left(kb.indexOf(' ')).toLongLong(&ok);
    return ok ? value * 1024 : -1;
}

QByteArray fileText(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int cores() { return int(std::max(1u, std::thread::hardware_concurrency())); }

}  // namespace

PictureCost pictureCost(const PictureHeader& header, QSize target, int shrink) {
    PictureCost cost;
    const QSize size = header.size.isValid() ? header.size : QSize(0, 0);
    // Sides come from the file, as large as it says: every sum and product saturates.
    const std::int64_t width = size.width();
    const std::int64_t height = size.height();
    cost.pixels = saturatingMul(width, height);
    const std::int64_t decoded =
        saturatingMul((width + shrink - 1) / shrink, (height + shrink - 1) / shrink);
    // The file and the picture being decoded; after the load the file is gone and the steps
    // hold at most two pictures of four bytes a pixel (the cut shares the picture's pixels).
    const std::int64_t loading =
        saturatingAdd(header.fileBytes, saturatingMul(decoded, header.loadBytesPerPixel));
    const std::int64_t working = saturatingMul(decoded, 8);
    const std::int64_t wallpaper =
        saturatingMul(saturatingMul(std::max(0, target.width()), std::max(0, target.height())), 8);
    cost.bytes = saturatingAdd(std::max(loading, working), wallpaper);
    return cost;
}

PictureCost pictureCost(const QString& path, QSize target, int shrink) {
    return pictureCost(readPictureHeader(path), target, shrink);
}

namespace {

// The room a control group leaves: its limit less what it uses, for the group and each one it
// lies in (a parent's limit holds its children too), the tightest; -1 without a limit.
// `limitFile` and `usageFile` are cgroup v2's memory.max and memory.current, or v1's
// memory.limit_in_bytes and memory.usage_in_bytes.
std::int64_t controlGroupRoom(const QString& mountPoint, const QString& mountRoot, QString group,
                              const char* limitFile, const char* usageFile) {
    if (mountRoot != QLatin1String("/")) {
        if (!group.startsWith(mountRoot)) return -1;  // outside what is mounted here
        group = group.mid(mountRoot.size());
    }
    std::int64_t room = -1;
    QString folder = QDir::cleanPath(mountPoint + QLatin1Char('/') + group);
    for (;;) {
        const auto limit = parseBytes(fileText(qPrintable(folder + QLatin1Char('/') + limitFile)));
        const auto usage = parseBytes(fileText(qPrintable(folder + QLatin1Char('/') + usageFile)));
        if (limit && usage) {
            const std::int64_t left = std::max<std::int64_t>(0, *limit - *usage);
            room = room < 0 ? left : std::min(room, left);
        }
        if (folder.size() <= mountPoint.size()) break;
        folder = QFileInfo(folder).path();
    }
    return room;
}

}  // namespace

std::int64_t MemoryFigures::room() const {
    std::int64_t tightest = -1;
    for (const std::int64_t figure : {available, controlGroup, addressSpace})
        if (figure >= 0) tightest = tightest < 0 ? figure : std::min(tightest, figure);
    return tightest;
}

MemoryFigures currentMemoryFigures(int workers) {
    MemoryFigures figures;
    figures.available = memInfo(fileText("/proc/meminfo"), "MemAvailable");

    // Control groups, v2 and v1, where this process's groups are mounted.
    QString unified, memoryGroup;
    for (const QByteArray& line : fileText("/proc/self/cgroup").split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() < 3) continue;
        const QString path = QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2));
        if (parts[0] == "0" && parts[1].isEmpty()) unified = path;
        if (parts[1].split(',').contains("memory")) memoryGroup = path;
    }
    const auto tighter = [&figures](std::int64_t room) {
        if (room >= 0)
            figures.controlGroup =
                figures.controlGroup < 0 ? room : std::min(figures.controlGroup, room);
    };
    for (const QByteArray& line : fileText("/proc/self/mountinfo").split('\n')) {
        // id parent major:minor root mount-point options [optional...] - type source super
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 3 >= fields.size()) continue;
        const QByteArray& type = fields[dash + 1];
        const QString root = QString::fromUtf8(fields[3]);
        const QString mountPoint = QString::fromUtf8(fields[4]);
        if (type == "cgroup2" && !unified.isEmpty())
            tighter(controlGroupRoom(mountPoint, root, unified, "memory.max", "memory.current"));
        else if (type == "cgroup" && !memoryGroup.isEmpty() &&
                 fields[dash + 3].split(',').contains("memory"))
            tighter(controlGroupRoom(mountPoint, root, memoryGroup, "memory.limit_in_bytes",
                                     "memory.usage_in_bytes"));
    }

    // The address-space limit (ulimit -v) less what is mapped already and what each worker
    // will map for itself (its stack and its own allocation arena, reserved whole).
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::int64_t mapped = memInfo(fileText("/proc/self/status"), "VmSize");
        constexpr std::int64_t kWorkerMapping = 72 * kMiB;
        figures.addressSpace = std::max<std::int64_t>(
            0, std::int64_t(std::min<rlim_t>(limit.rlim_cur, rlim_t(kSaturated))) -
                   std::max<std::int64_t>(0, mapped) - workers * kWorkerMapping);
    }
    return figures;
}

std::int64_t budgetFrom(const MemoryFigures& figures) {
    const std::int64_t room = figures.room();
    if (room < 0) return kUnlimitedBudget;
    // Estimates are estimates, and the program itself needs some: a share of the room, so that
    // a small container keeps a budget and a large host does not give away gigabytes.
    return std::min(kUnlimitedBudget, room - room / kMarginShare);
}

std::int64_t memoryBudget(int workers) {
    if (const char* forced = std::getenv("ORDELUX_MEMORY_BUDGET")) {
        if (const auto bytes = parseBytes(QByteArray(forced)))
            return std::min(kUnlimitedBudget, *bytes);
    }
    return budgetFrom(currentMemoryFigures(workers));
}

BatchScheduler::BatchScheduler(const std::vector<PictureCost>& costs, std::int64_t budget)
    : order_(costs.size()),
      costs_(costs),
      budget_(std::clamp<std::int64_t>(budget, 0, kUnlimitedBudget)) {
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(),
                     [&](int a, int b) { return costs_[a].pixels > costs_[b].pixels; });
}

std::optional<BatchTicket> BatchScheduler::nextLocked() {
    if (next_ >= order_.size()) return BatchTicket{};
    const int index = order_[next_];
    const std::int64_t bytes = costs_[std::size_t(index)].bytes;
    if (bytes > budget_) {
        ++next_;
        BatchTicket refused{index, 0, false, {}};
        refused.refusal =
            QStringLiteral("needs about %1 MB of memory, more than the %2 MB this run may use")
                .arg(saturatingAdd(bytes, kMiB - 1) / kMiB)
                .arg(budget_ / kMiB);
        return refused;
    }
    if (inUse_ + bytes > budget_) return std::nullopt;
    ++next_;
    inUse_ += bytes;
    ++running_;
    // The cores are shared among the pictures at work: one alone gets them all for its scaling.
    setScalingThreads(cores() / running_);
    return BatchTicket{index, bytes, true, {}};
}

BatchTicket BatchScheduler::take() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (auto ticket = nextLocked()) return *ticket;
        freed_.wait(lock);
    }
}

std::optional<BatchTicket> BatchScheduler::tryTake() {
    std::lock_guard lock(mutex_);
    return nextLocked();
}

void BatchScheduler::release(const BatchTicket& ticket) {
    if (!ticket.fits) return;
    {
        std::lock_guard lock(mutex_);
        inUse_ -= ticket.bytes;
        --running_;
        setScalingThreads(cores() / std::max(1, running_));
    }
    freed_.notify_all();
}

}  // namespace ordelux
