// One command from its start to its end.
#include "window/command_scope.h"

namespace ordelux {

CommandScope::CommandScope(Kind kind, WorkState& state, PictureHistory& history, QWidget& window,
                           std::function<void()> ended)
    : state_(state), history_(history), ended_(std::move(ended)) {
    // Taken before the handler changes anything; a Plain scope leaves it empty, and the destructor
    // then records nothing.
    if (kind != Kind::Plain) before_ = stepOf(state_);
    if (kind == Kind::BusyStep) busy_.emplace(window);
}

CommandScope::~CommandScope() {
    if (before_) history_.record(*before_, state_);
    // The cursor is restored first, so `ended_` runs without this scope's busy cursor.
    busy_.reset();
    if (ended_) ended_();
}

}  // namespace ordelux
