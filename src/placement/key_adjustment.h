// The keyboard adjustment: virtual-key codes, the map from Qt's keys, one pass of the loop.
#pragma once

#include <QtCore/qnamespace.h>

#include <array>
#include <cstdint>

#include "workspace/work_state.h"

namespace ordelux {

namespace vk {
inline constexpr int Return = 13;
inline constexpr int Escape = 27;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Numpad0 = 96;  // to Numpad9 = 105
}  // namespace vk

using KeyTable = std::array<std::uint8_t, 256>;

// The virtual-key code of a Qt key (Qt::Key) with its modifiers, or -1 for a key without one.
// keypad tells whether the key came from the number pad (Qt::KeypadModifier).
int virtualKeyOf(int qtKey, bool keypad);

// The same for a key as the platform delivered it: a number-pad digit is known by the keypad
// modifier or by its X keysym (KP_0 to KP_9, QKeyEvent::nativeVirtualKey on X11 and Wayland),
// since Wayland sends KP_1 as a plain Qt::Key_1. With NumLock off the pad sends movement keys
// (KP_Down, KP_Home), which map as the keys they stand for.
int virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t nativeVirtualKey);

// Keys seen by a pass: those down now, and those that went down since the last pass although
// they are up again, so that a quick tap between two passes still acts once.
class KeyLatch {
  public:
    void keyDown(KeyTable& key_buf, int code);
    void keyUp(KeyTable& key_buf, int code);
    // Clears entries 1 to 255 of the table and forgets every latched key.
    void clear(KeyTable& key_buf);
    // The table as the next pass reads it; the latch is emptied.
    KeyTable takePassView(const KeyTable& key_buf);

  private:
    KeyTable pressed_since_pass_{};
};

struct PassOutcome {
    bool leave = false;   // Escape or Enter: the mode ends, nothing else acts
    bool redraw = false;  // a key acted: GRF runs
};

// One pass over the key table, in the fixed order: leave, Up, Left, Right, Down, Home,
// number-pad 0 to 9. Offsets stop at the ends of the 32-bit range.
PassOutcome adjustmentPass(const KeyTable& keys, int step, WorkState& state,
                           std::int32_t& frame_color);

}  // namespace ordelux
