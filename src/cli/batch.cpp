// The scheduler that hands out a batch's pictures, largest first, as the memory budget allows.
#include "cli/batch.h"

#include <algorithm>
#include <numeric>

#include "cli/plan_error.h"

namespace ordelux {

BatchScheduler::BatchScheduler(const std::vector<PictureCost>& costs, std::int64_t budget,
                               int workers, int cores)
    : order_(costs.size()),
      costs_(costs),
      budget_(std::clamp<std::int64_t>(budget, 0, kUnlimitedBudget)),
      workers_(std::max(1, workers)),
      cores_(std::max(1, cores)) {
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
        BatchTicket refused{index, 0, false, PlanError::NeedsMoreMemory};
        refused.refusal.count = bytes;
        refused.refusal.limit = budget_;
        return refused;
    }
    if (inUse_ + bytes > budget_) return std::nullopt;
    ++next_;
    inUse_ += bytes;
    ++running_;
    return BatchTicket{index, bytes, true, {}, std::max(1, cores_ / picturesAtWorkLocked())};
}

// The pictures at work once the idle workers have taken the next ones that fit in the memory
// left; a picture refused outright takes no memory and no time to speak of.
int BatchScheduler::picturesAtWorkLocked() const {
    int atWork = running_;
    std::int64_t used = inUse_;
    for (std::size_t k = next_; k < order_.size() && atWork < workers_; ++k) {
        const std::int64_t bytes = costs_[std::size_t(order_[k])].bytes;
        if (bytes > budget_) continue;
        if (used + bytes > budget_) break;  // it waits, and holds back those behind it
        used += bytes;
        ++atWork;
    }
    return std::min(atWork, workers_);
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
