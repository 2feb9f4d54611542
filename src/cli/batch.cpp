// The order and pace of a batch: sizes read from the files' headers, the memory budget, and
// the scheduler that hands out the pictures.
#include "cli/batch.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <thread>

#include "core/usable_cpus.h"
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

}  // namespace

PictureHeader readPictureHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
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
    } else if (format == PictureFormat::None) {
        return out;  // the loader refuses it with its own reason
    } else {
        out.size = QImageReader(path).size();
        out.loadBytesPerPixel = 8;
    }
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

int cores() { return usableCpus(); }

}  // namespace

PictureCost pictureCost(const PictureHeader& header, QSize target, int shrink) {
    PictureCost cost;
    const QSize size = header.size.isValid() ? header.size : QSize(0, 0);
    cost.pixels = std::int64_t(size.width()) * size.height();
    const std::int64_t decoded = std::int64_t((size.width() + shrink - 1) / shrink) *
                                 ((size.height() + shrink - 1) / shrink);
    // The file and the picture being decoded; after the load the file is gone and the steps
    // hold at most two pictures of four bytes a pixel (the cut shares the picture's pixels).
    const std::int64_t loading = header.fileBytes + decoded * header.loadBytesPerPixel;
    const std::int64_t working = decoded * 8;
    const std::int64_t wallpaper =
        std::int64_t(std::max(0, target.width())) * std::max(0, target.height()) * 8;
    cost.bytes = std::max(loading, working) + wallpaper;
    return cost;
}

PictureCost pictureCost(const QString& path, QSize target, int shrink) {
    return pictureCost(readPictureHeader(path), target, shrink);
}

std::int64_t memoryBudget() {
    if (const char* forced = std::getenv("ORDELUX_MEMORY_BUDGET")) {
        if (const auto bytes = parseBytes(QByteArray(forced))) return *bytes;
    }
    const QByteArray info = fileText("/proc/meminfo");
    const std::int64_t total = memInfo(info, "MemTotal");
    std::int64_t available = memInfo(info, "MemAvailable");
    if (total < 0 || available < 0) return std::numeric_limits<std::int64_t>::max();
    // Inside a control group with a limit, what is left of the limit may be less.
    const auto limit = parseBytes(fileText("/sys/fs/cgroup/memory.max"));
    const auto current = parseBytes(fileText("/sys/fs/cgroup/memory.current"));
    if (limit && current) available = std::min(available, *limit - *current);
    const std::int64_t margin = std::max(total / 10, 512 * kMiB);
    return std::max<std::int64_t>(0, available - margin);
}

BatchScheduler::BatchScheduler(const std::vector<PictureCost>& costs, std::int64_t budget)
    : order_(costs.size()), costs_(costs), budget_(budget) {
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
                .arg((bytes + kMiB - 1) / kMiB)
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
