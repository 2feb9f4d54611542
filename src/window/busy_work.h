// Long work that shows it is working: the busy cursor, and the window kept painted while a
// step runs on a worker thread.
#pragma once

#include <functional>
#include <future>
#include <type_traits>

class QWidget;

namespace ordelux {

// While it lives, the program shows the busy cursor; at its start the window paints at once,
// so that nothing of a dialog that has just closed stays on it. Scopes nest.
class BusyCursor {
  public:
    explicit BusyCursor(QWidget& window);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// True while some thread of the window waits in runWhilePainting: what would run a command
// then waits for the next ordinary pump.
bool waitingForWorker();

// The pump of a wait for a worker: the window system's expose, resize and move and the posted
// paint requests, but no user input, no timers and no socket notifiers, so that no command
// starts meanwhile and the one-thread order of the program's events is kept. (Posted events
// are delivered too: what the program posts that would start a command, a drop's load, asks
// waitingForWorker and waits itself.)
void pumpPaintingOnly();

namespace detail {
void waitPainting(const std::function<bool()>& done);
}

// Runs `step` on a worker thread and returns its result; the calling (window) thread meanwhile
// handles only what pumpPaintingOnly lets through.
template <typename Step>
auto runWhilePainting(Step step) -> std::invoke_result_t<Step> {
    auto future = std::async(std::launch::async, std::move(step));
    detail::waitPainting([&future] {
        return future.wait_for(std::chrono::milliseconds(16)) == std::future_status::ready;
    });
    return future.get();
}

}  // namespace ordelux
