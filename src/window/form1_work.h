// Form1's work on a worker thread: the template behind runCommandWork, for the files of Form1
// whose commands decode or write.
#pragma once

#include "window/busy_work.h"
#include "window/form1.h"

namespace ordelux {

template <typename Work, typename Then>
void Form1::runCommandWork(Work work, Then then) {
    input_refusal_.emplace(*this, Command7);
    runOnWorker(this, std::move(work),
                [this, command = holdCommand(), then = std::move(then)](auto result) mutable {
                    input_refusal_.reset();
                    if (!closing_) {
                        std::shared_ptr<CommandScope> outer =
                            std::exchange(current_command_, command);
                        then(std::move(result));
                        current_command_ = std::move(outer);
                    }
                    command.reset();  // the command ends here, unless `then` goes on with it
                });
}

}  // namespace ordelux
