// The threads kept for bands of rows, and how a call's bands are shared among them.
#include "core/row_bands.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <system_error>
#include <thread>
#include <vector>

namespace ordelux {

// One call's bands: taken one at a time, by the caller and by whichever kept thread is free.
struct BandCall {
    const std::function<void(int)>* band;
    int count;
    int next = 0;  // the next band not yet taken
    int left;      // bands not yet done
    std::condition_variable done;
};

namespace {

class BandThreads {
  public:
    static BandThreads& kept() {
        // Never destroyed: its threads wait for work until the process ends, and no static's
        // end at exit can find them gone.
        static BandThreads* const threads = new BandThreads;
        return *threads;
    }

    // The call's bands offered to the kept threads.
    void offer(BandCall& call) {
        std::lock_guard lock(mutex_);
        startThreads();
        calls_.push_back(&call);
        waiting_.notify_all();
    }
    // The caller's share: bands as long as any is left, then the wait for the others'.
    void finish(BandCall& call) {
        std::unique_lock lock(mutex_);
        while (call.next < call.count) runOne(call, lock);
        call.done.wait(lock, [&call] { return call.left == 0; });
    }

  private:
    // Takes the call's next band and does it outside the lock. The call is no longer offered
    // once its last band is taken; it lives until its last band is done.
    void runOne(BandCall& call, std::unique_lock<std::mutex>& lock) {
        const int b = call.next++;
        if (call.next == call.count) std::erase(calls_, &call);
        lock.unlock();
        (*call.band)(b);
        lock.lock();
        if (--call.left == 0) call.done.notify_all();
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            waiting_.wait(lock, [this] { return !calls_.empty(); });
            runOne(*calls_.front(), lock);
        }
    }

    // The threads, the first time bands are asked for: one fewer than the processors, as the
    // caller works too. Where the system gives fewer, the callers do more themselves.
    void startThreads() {
        if (started_) return;
        started_ = true;
        for (int i = 1; i < usableCpus(); ++i) {
            try {
                std::thread(&BandThreads::work, this).detach();
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable waiting_;
    std::deque<BandCall*> calls_;
    bool started_ = false;
};

}  // namespace

void runBands(int count, const std::function<void(int)>& band) {
    if (count <= 0) return;
    BandCall call{&band, count, 0, count, {}};
    BandThreads::kept().offer(call);
    BandThreads::kept().finish(call);
}

BandTasks::BandTasks(int count, std::function<void(int)> task)
    : task_(std::move(task)), call_(new BandCall{&task_, std::max(0, count), 0, 0, {}}) {
    call_->left = call_->count;
    if (call_->count > 0) BandThreads::kept().offer(*call_);
}

BandTasks::~BandTasks() { wait(); }

void BandTasks::wait() {
    if (call_->count > 0) BandThreads::kept().finish(*call_);
}

}  // namespace ordelux
