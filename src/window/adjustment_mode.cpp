// The keyboard adjustment mode on a timer.
#include "window/adjustment_mode.h"

#include <algorithm>

#include "window/form1_measures.h"

namespace ordelux {

AdjustmentMode::AdjustmentMode(WorkState& state, std::int32_t& frame_color,
                               std::function<int()> step, QObject* parent)
    : QObject(parent), state_(state), frame_color_(frame_color), step_(std::move(step)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &AdjustmentMode::runPass);
}

void AdjustmentMode::start() {
    latch_.clear(key_buf);
    running_ = true;
    clock_.start();
    due_ms_ = 0;
    // The key events waiting now run before the first pass, as in the pump that begins each.
    timer_.start(0);
}

void AdjustmentMode::stop() {
    timer_.stop();
    running_ = false;
}

void AdjustmentMode::runPass() {
    if (!running_) return;
    // A steady pace: a pass that comes a frame late or more (a long redraw, a busy machine)
    // starts the count anew, so that no passes follow in a hurry to catch up.
    const qint64 now = clock_.elapsed();
    if (now >= due_ms_ + form1_measures::kFrameMs) due_ms_ = now;
    // Keys that went down and up again since the last pass still act once in this one.
    const KeyTable keys = latch_.takePassView(key_buf);
    const PassOutcome pass = adjustmentPass(keys, step_(), state_, frame_color_);
    if (pass.leave) {
        running_ = false;
        emit left();
        return;
    }
    if (pass.redraw) emit redrawAsked();
    if (!running_) return;  // stopped while it redrew
    // The redraw may have run a while: the wait is what is left of the frame.
    due_ms_ += form1_measures::kFrameMs;
    timer_.start(int(std::max<qint64>(0, due_ms_ - clock_.elapsed())));
}

}  // namespace ordelux
