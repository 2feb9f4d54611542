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

// What bounds the memory of a run, in bytes, each -1 when there is no such bound: the memory
// the system reports available, the room left by the run's control groups (cgroup v2 or v1,
// the tightest of the group and those it lies in) and the room left by the address-space
// limit (ulimit -v) once the workers have mapped what they need for themselves.
struct MemoryFigures {
    std::int64_t available = -1;
    std::int64_t controlGroup = -1;
    std::int64_t addressSpace = -1;
    // The tightest of them; -1 when none is known.
    std::int64_t room() const;
};
MemoryFigures currentMemoryFigures(int workers);

// No bound: large enough for any batch, small enough that two budgets' worth still add up.
inline constexpr std::int64_t kUnlimitedBudget = std::int64_t(1) << 62;
// The margin left for the program itself and the estimates' error: this share of the room.
inline constexpr int kMarginShare = 10;

// The budget of a run from its figures: the tightest room less its tenth.
std::int64_t budgetFrom(const MemoryFigures& figures);

// The memory a batch of this many workers may use: ORDELUX_MEMORY_BUDGET when set (bytes, or
// with a K, M or G suffix), otherwise budgetFrom the figures of now.
std::int64_t memoryBudget(int workers = 1);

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
