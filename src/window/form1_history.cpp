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
    const auto wire = [this](QPushButton* button, auto run, void (Form1::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, run, handler] { (this->*run)(handler); });
    };
    const auto plain = &Form1::runHandler;
    wire(Command1, &Form1::runAsStep, &Form1::Command1_Click);
    wire(Command2, &Form1::runAsStep, &Form1::Command2_Click);
    wire(Command3, plain, &Form1::Command3_Click);  // busy from the dialog's closing on
    wire(Command4, plain, &Form1::Command4_Click);  // likewise
    wire(Command5, &Form1::runAsStep, &Form1::Command5_Click);
    wire(Command6, &Form1::runAsStep, &Form1::Command6_Click);
    wire(Command7, plain, &Form1::Command7_Click);
    wire(Command8, &Form1::runBusyStep, &Form1::Command8_Click);
    wire(Command9, &Form1::runBusyStep, &Form1::Command9_Click);
    wire(Command10, &Form1::runBusyStep, &Form1::Command10_Click);
    wire(Command11, plain, &Form1::Command11_Click);
}

void Form1::runHandler(void (Form1::*handler)()) { (this->*handler)(); }

// The handler runs as it stands; what it changed of the picture and its place becomes a step.
void Form1::runAsStep(void (Form1::*handler)()) {
    const PictureStep before = stepOf(state_);
    (this->*handler)();
    history_.record(before, state_);
}

void Form1::runBusyStep(void (Form1::*handler)()) {
    const BusyCursor busy(*this);
    runAsStep(handler);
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
