// The order and pace of a batch: the largest pictures first, each started only when the memory
// it will need fits in what the batch may use.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "imageio/picture_header.h"

namespace ordelux {

// What one picture of the batch will hold in memory at its peak, from what its file declares:
// the file itself, the picture while it is decoded and made opaque, and the wallpaper of the
// target size. A JPEG shrunk while decoded (1/shrink a side) holds that much
// less. The stored pixels decide the order.
struct PictureCost {
    std::int64_t pixels = 0;
    std::int64_t bytes = 0;
};
PictureCost pictureCost(const PictureHeader& header, QSize target, int shrink = 1);
PictureCost pictureCost(const QString& path, QSize target, int shrink = 1);

// The memory a batch may use: ORDELUX_MEMORY_BUDGET when set (bytes, or with a K, M or G
// suffix), otherwise the memory the system reports available less a margin for everything else
// (a tenth of the total, at least 512 MB). Unlimited when neither can be read.
std::int64_t memoryBudget();

// A picture handed out by the scheduler. `fits` is false for a picture that needs more than the
// whole budget: it is not to be worked on, only reported with `refusal`. `threads` is its share
// of the cores among the pictures at work when it was handed out.
struct BatchTicket {
    int index = -1;
    std::int64_t bytes = 0;
    bool fits = true;
    QString refusal;
    int threads = 1;
    explicit operator bool() const { return index >= 0; }
};

class BatchScheduler {
  public:
    // Pictures are handed out by decreasing pixel count (ties in their given order).
    BatchScheduler(const std::vector<PictureCost>& costs, std::int64_t budget);

    // The next picture once it fits beside those at work; an empty ticket when none is left.
    // Order is kept: a picture waiting for memory holds back the smaller ones behind it, so the
    // largest never end up last, alone on the machine.
    BatchTicket take();
    // The same without waiting: nothing when the next picture must wait for memory.
    std::optional<BatchTicket> tryTake();
    // Gives back the memory of a finished picture.
    void release(const BatchTicket& ticket);

    std::int64_t budget() const { return budget_; }

  private:
    std::optional<BatchTicket> nextLocked();

    std::vector<int> order_;
    std::vector<PictureCost> costs_;
    std::int64_t budget_;
    std::int64_t inUse_ = 0;
    int running_ = 0;
    std::size_t next_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
};

}  // namespace ordelux
