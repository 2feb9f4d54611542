// The order and pace of a batch: the cost of each picture from its file's header, the memory
// budget, and the scheduler that hands out the pictures.
#include "cli/batch.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "cli/cli_words.h"
#include "picture_ops/resample.h"
#include "wallpaper/shrink_on_load.h"

namespace ordelux {

namespace {

constexpr std::int64_t kMiB = std::int64_t(1) << 20;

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

}  // namespace

PictureCost pictureCost(const PictureHeader& header, QSize target, int shrink) {
    PictureCost cost;
    const QSize size = header.size.isValid() ? header.size : QSize(0, 0);
    cost.pixels = std::int64_t(size.width()) * size.height();
    const QSize shrunk = shrunkSize(size, shrink);
    const std::int64_t decoded = std::int64_t(shrunk.width()) * shrunk.height();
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
            CliWords::tr("needs about %1 MB of memory, more than the %2 MB this run may use")
                .arg((bytes + kMiB - 1) / kMiB)
                .arg(budget_ / kMiB);
        return refused;
    }
    if (inUse_ + bytes > budget_) return std::nullopt;
    ++next_;
    inUse_ += bytes;
    ++running_;
    // The cores are shared among the pictures at work: one alone gets them all for its scaling.
    return BatchTicket{index, bytes, true, {}, std::max(1, allCores() / running_)};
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
    }
    freed_.notify_all();
}

}  // namespace ordelux
