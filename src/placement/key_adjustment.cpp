// The keyboard adjustment.
#include "placement/key_adjustment.h"

#include <QtCore/qnamespace.h>

#include "placement/quick_placement.h"

namespace ordelux {

// Turns Qt key codes into virtual-key codes, keeps them in a table of pressed keys and applies
// that table to the placement state one pass at a time. Key events go through virtualKeyOf() to
// KeyLatch, which marks the key in the caller's table and in its own record of presses since the
// last pass. Each pass should take its view with takePassView() and hand that to adjustmentPass(),
// as the raw table misses a key already released. A key without a code gives -1, which the latch
// ignores.
int virtualKeyOf(int qtKey, bool keypad) {
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return vk::Numpad0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return vk::Return;
        case Qt::Key_Escape:
            return vk::Escape;
        case Qt::Key_Home:
            return vk::Home;
        case Qt::Key_Left:
            return vk::Left;
        case Qt::Key_Up:
            return vk::Up;
        case Qt::Key_Right:
            return vk::Right;
        case Qt::Key_Down:
            return vk::Down;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return 18;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            break;
    }
    // Digits and letters of the main keyboard have their ASCII codes.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    // The function keys run on from 112, so F5 gives 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
    return -1;
}

namespace {
// X keysyms of the number pad's digits, as xkbcommon names them.
constexpr std::uint32_t kKeysymKeypad0 = 0xffb0;
constexpr std::uint32_t kKeysymKeypad9 = 0xffb9;
}  // namespace

// The keysym is tried first: 0xffb5 gives vk::Numpad0 + 5 even when Qt sets no keypad modifier.
int virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t nativeVirtualKey) {
    if (nativeVirtualKey >= kKeysymKeypad0 && nativeVirtualKey <= kKeysymKeypad9)
        return vk::Numpad0 + int(nativeVirtualKey - kKeysymKeypad0);
    return virtualKeyOf(qtKey, modifiers.testFlag(Qt::KeypadModifier));
}

namespace {
bool inTable(int code) { return code >= 0 && code < 256; }
}  // namespace

void KeyLatch::keyDown(KeyTable& key_buf, int code) {
    if (!inTable(code)) return;
    key_buf[std::size_t(code)] = 1;
    pressed_since_pass_[std::size_t(code)] = 1;
}

// Leaves the press record alone, so a tap shorter than a pass still reaches the next view.
void KeyLatch::keyUp(KeyTable& key_buf, int code) {
    if (inTable(code)) key_buf[std::size_t(code)] = 0;
}

void KeyLatch::clear(KeyTable& key_buf) {
    // Starts at 1: entry 0 keeps its value.
    for (std::size_t code = 1; code < key_buf.size(); ++code) key_buf[code] = 0;
    pressed_since_pass_.fill(0);
}

KeyTable KeyLatch::takePassView(const KeyTable& key_buf) {
    KeyTable view{};
    for (std::size_t code = 0; code < view.size(); ++code)
        view[code] = key_buf[code] | pressed_since_pass_[code];
    // Emptied once read, so a tap counts in one pass only, while a held key stays in key_buf and
    // counts again.
    pressed_since_pass_.fill(0);
    return view;
}

PassOutcome adjustmentPass(const KeyTable& keys, int step, WorkState& state,
                           std::int32_t& frame_color) {
    const auto down = [&keys](int code) { return keys[std::size_t(code)] == 1; };
    PassOutcome outcome;
    // Leaving comes before any change: arrows held along with Escape or Return move nothing.
    if (down(vk::Escape) || down(vk::Return)) {
        outcome.leave = true;
        return outcome;
    }
    // The arrows are tested independently, so Up with Left moves diagonally in one pass.
    if (down(vk::Up)) {
        state.pos_y = movedOffset(state.pos_y, -step);
        outcome.redraw = true;
    }
    if (down(vk::Left)) {
        state.pos_x = movedOffset(state.pos_x, -step);
        outcome.redraw = true;
    }
    if (down(vk::Right)) {
        state.pos_x = movedOffset(state.pos_x, step);
        outcome.redraw = true;
    }
    if (down(vk::Down)) {
        state.pos_y = movedOffset(state.pos_y, step);
        outcome.redraw = true;
    }
    if (down(vk::Home)) {
        outcome.redraw = true;
        placeCentre(state);
    }
    // With several digits down the highest wins: 2 and 7 leave frame_color at 7.
    for (int digit = 0; digit <= 9; ++digit) {
        if (down(vk::Numpad0 + digit)) {
            frame_color = digit;
            outcome.redraw = true;
        }
    }
    return outcome;
}

}  // namespace ordelux
