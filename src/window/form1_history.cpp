// Form1's steps: the commands wired through the undo history and the busy cursor, undo and
// redo, and the shortcuts that do what the buttons and the menu do.
#include <QKeyEvent>
#include <QPushButton>

#include "window/busy_work.h"
#include "window/command_keys.h"
#include "window/form1.h"
#include "window/surface_menu.h"

namespace ordelux {

void Form1::connectCommands() {
    using Kind = CommandScope::Kind;
    const auto wire = [this](QPushButton* button, Kind kind, void (Form1::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, kind, handler] {
            runCommand(kind, [this, handler] { (this->*handler)(); });
        });
    };
    wire(Command1, Kind::Step, &Form1::Command1_Click);
    wire(Command2, Kind::Step, &Form1::Command2_Click);
    wire(Command3, Kind::Plain, &Form1::Command3_Click);  // busy from the dialog's closing on
    wire(Command4, Kind::Plain, &Form1::Command4_Click);  // likewise
    wire(Command5, Kind::Step, &Form1::Command5_Click);
    wire(Command6, Kind::Step, &Form1::Command6_Click);
    wire(Command8, Kind::BusyStep, &Form1::Command8_Click);
    wire(Command9, Kind::BusyStep, &Form1::Command9_Click);
    wire(Command10, Kind::BusyStep, &Form1::Command10_Click);
    wire(Command11, Kind::Plain, &Form1::Command11_Click);
    // The exit is no command of the picture: it ends everything, whatever runs.
    connect(Command7, &QPushButton::clicked, this, &Form1::Command7_Click);
}

bool Form1::runCommand(CommandScope::Kind kind, const std::function<void()>& handler) {
    // One command at a time: a click in a pump of another, or while its worker runs, is refused.
    if (commandRunning() || closing_) return false;
    auto scope =
        std::make_shared<CommandScope>(kind, state_, history_, *this, [this] { commandEnded(); });
    running_command_ = scope;
    current_command_ = std::move(scope);
    handler();
    current_command_.reset();  // the command ends here, unless it goes on after its handler
    return true;
}

// What waited for the end of a command runs at the next turn of the event loop.
void Form1::commandEnded() {
    if (closing_) return;
    for (std::function<void()>& action : std::exchange(after_command_, {}))
        QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

void Form1::afterCommand(std::function<void()> action) {
    after_command_.push_back(std::move(action));
}

// Undo and redo go where the load could: not under the lock, not in the adjustment mode.
bool Form1::stepsUsable() const { return loadButtonUsable(); }

void Form1::MenuUndo_Click() {
    if (!stepsUsable() || !history_.undo(state_)) return;
    GRF();
}

void Form1::MenuRedo_Click() {
    if (!stepsUsable() || !history_.redo(state_)) return;
    GRF();
}

// ---- shortcuts ------------------------------------------------------------------------------

bool Form1::runShortcut(const QKeySequence& keys) {
    // A button's key does what its click does, and only while it could be clicked.
    const auto press = [](QPushButton* button) {
        if (button->isEnabled() && button->isVisible()) button->click();
    };
    if (command_keys::kLoad.contains(keys)) {
        press(Command3);
    } else if (command_keys::kSave.contains(keys)) {
        press(Command4);
    } else if (command_keys::kUndo.contains(keys)) {
        MenuUndo_Click();
    } else if (command_keys::kRedo.contains(keys)) {
        MenuRedo_Click();
    } else if (command_keys::kMenu.contains(keys)) {
        // Where the menu key puts it: the middle of the window.
        showSurfaceMenu(mapToGlobal(rect().center()));
    } else {
        return false;
    }
    return true;
}

}  // namespace ordelux
