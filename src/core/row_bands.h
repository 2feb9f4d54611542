// Work over the rows of a picture split into bands, shared among threads kept for the purpose.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/usable_cpus.h"

namespace ordelux {

// How many threads the colour conversion of a loaded picture may use: the usable processors
// unless lowered (scaling is given its share by its caller). 0 until lowered: the processors
// are counted when first asked for, not at every start of the programs.
inline std::atomic<int> g_bandThreads{0};
inline void setBandThreads(int threads) { g_bandThreads = std::max(1, threads); }
// The share of the processors given to the work on this thread (one picture of a batch among
// others at work); 0: none given.
inline thread_local int t_bandShare = 0;
inline int bandThreads() {
    if (t_bandShare > 0) return t_bandShare;
    const int lowered = g_bandThreads;
    return lowered > 0 ? lowered : usableCpus();
}
// Gives the work on this thread, while it lives, `threads` threads for its bands (colour
// conversion, the decoders' threads, the PNG writer's deflate), nested ones restoring the outer.
class BandShare {
  public:
    explicit BandShare(int threads) : outer_(t_bandShare) { t_bandShare = std::max(1, threads); }
    ~BandShare() { t_bandShare = outer_; }
    BandShare(const BandShare&) = delete;
    BandShare& operator=(const BandShare&) = delete;

  private:
    int outer_;
};
// The bands for a loaded picture's rows: one a thread, none thinner than 32 rows.
inline int bandsFor(int rows) { return std::clamp(bandThreads(), 1, std::max(1, rows / 32)); }

// Runs band(b) for every b in [0, count) on the threads kept for bands and on the calling
// thread, returning when all are done. The caller takes bands too, so work goes on even when
// every kept thread is busy (a batch's pictures at once, or bands within bands).
void runBands(int count, const std::function<void(int)>& band);

struct BandCall;

// Tasks task(0) .. task(count - 1) offered to the kept threads at once, while the caller goes
// on with work of its own; wait() (or the end) does what no kept thread took, then waits for
// the rest. A task must not wait for anything but other tasks' progress: it may never start
// before wait().
class BandTasks {
  public:
    BandTasks(int count, std::function<void(int)> task);
    ~BandTasks();
    BandTasks(const BandTasks&) = delete;
    BandTasks& operator=(const BandTasks&) = delete;
    void wait();

  private:
    std::function<void(int)> task_;
    std::unique_ptr<BandCall> call_;
};

// Runs work(band, from, to) for `bands` bands covering [0, rows) and returns when all are done.
// The threads are kept from one call to the next: starting one costs as much as 200,000
// multiply-adds here, and the auto cut of a photo asks for bands some forty times.
template <typename Work>
void inRowBands(int rows, int bands, Work work) {
    const auto bandStart = [&](int b) { return int(std::int64_t(rows) * b / bands); };
    if (bands <= 1) {
        work(0, 0, rows);
        return;
    }
    runBands(bands, [&](int b) { work(b, bandStart(b), bandStart(b + 1)); });
}

}  // namespace ordelux
