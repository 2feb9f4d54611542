// The keyboard adjustment mode: its passes ticking on a timer at a steady pace, over the key
// table that the window's key events keep.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "placement/key_adjustment.h"
#include "workspace/work_state.h"

namespace ordelux {

class AdjustmentMode : public QObject {
    Q_OBJECT
  public:
    // The passes move `state` and set `frame_color`; `step` is read at every pass.
    AdjustmentMode(WorkState& state, std::int32_t& frame_color, std::function<int()> step,
                   QObject* parent = nullptr);

    // Forgets every key recorded before (entries 1 to 255 of key_buf, and the latched ones) and
    // runs the first pass at the next turn of the event loop, the others a frame apart.
    void start();
    // Ends the passes without a last one and without `left`: the window is going away.
    void stop();
    bool running() const { return running_; }

    // The window's key events, in the mode and outside it.
    void keyDown(int code) { latch_.keyDown(key_buf, code); }
    void keyUp(int code) { latch_.keyUp(key_buf, code); }
    const KeyTable& keys() const { return key_buf; }

  signals:
    // A pass in which a key acted: the preview is to be drawn again (GRF).
    void redrawAsked();
    // A pass found Escape or Enter: the passes have ended.
    void left();

  private:
    void runPass();

    WorkState& state_;
    std::int32_t& frame_color_;
    std::function<int()> step_;
    KeyTable key_buf{};  // 1 while the key with that code is down
    KeyLatch latch_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 due_ms_ = 0;  // when the pass now running was due
    bool running_ = false;
};

}  // namespace ordelux
