// The order and pace of a batch: the largest pictures first, each started only when the memory
// it will need fits in what the batch may use.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "core/memory_budget.h"
#include "core/result.h"
#include "picture_ops/resample.h"
#include "wallpaper/wallpaper_file.h"

namespace ordelux {

// A picture handed out by the scheduler. `fits` is false for a picture that needs more than the
// whole budget: it is not to be worked on, only reported with `refusal` (PlanError::NeedsMoreMemory,
// count: the bytes it needs, limit: the budget). `threads` is its share of the cores among the
// pictures that will be at work beside it: those at work and those the idle workers can take
// at once. A picture alone gets every core; in a full batch each gets one, so that none decodes
// in bands, converts colours or deflates on threads the other pictures' work would have kept
// busy anyway (a JPEG in bands Huffman-decodes the rows before each band again).
struct BatchTicket {
    int index = -1;
    std::int64_t bytes = 0;
    bool fits = true;
    Failure refusal;
    int threads = 1;
    explicit operator bool() const { return index >= 0; }
};

class BatchScheduler {
  public:
    // Pictures are handed out by decreasing pixel count (ties in their given order) to `workers`
    // workers sharing `cores` processors.
    BatchScheduler(const std::vector<PictureCost>& costs, std::int64_t budget, int workers,
                   int cores = allCores());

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
    int picturesAtWorkLocked() const;

    std::vector<int> order_;
    std::vector<PictureCost> costs_;
    std::int64_t budget_;
    std::int64_t inUse_ = 0;
    int running_ = 0;
    int workers_;
    int cores_;
    std::size_t next_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
};

}  // namespace ordelux
