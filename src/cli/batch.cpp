// The scheduler that hands out a batch's pictures, largest first, as the memory budget allows.
#include "cli/batch.h"

#include <algorithm>
#include <numeric>

#include "cli/plan_error.h"
#include "picture_ops/resample.h"

namespace ordelux {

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
        BatchTicket refused{index, 0, false, PlanError::NeedsMoreMemory};
        refused.refusal.count = bytes;
        refused.refusal.limit = budget_;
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
