// One command of the window from its start to its end, which may come after its handler has
// returned (a worker's result, the end of the adjustment mode).
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "window/busy_work.h"
#include "workspace/picture_history.h"
#include "workspace/work_state.h"

namespace ordelux {

class CommandScope {
  public:
    enum class Kind {
        Plain,     // the handler as it stands
        Step,      // what it changed of the picture and its place becomes one undo step
        BusyStep,  // a step that shows the busy cursor for its whole run
    };
    // `ended` runs as the scope ends, after the step has been recorded.
    CommandScope(Kind kind, WorkState& state, PictureHistory& history, QWidget& window,
                 std::function<void()> ended);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

  private:
    WorkState& state_;
    PictureHistory& history_;
    std::optional<PictureStep> before_;
    std::optional<BusyCursor> busy_;
    std::function<void()> ended_;
};

}  // namespace ordelux
