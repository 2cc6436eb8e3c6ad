// Keys from the console as KeyCode values.
#pragma once

#include <cstdint>

namespace screen {

// 1-255: an ordinary key's character code; negative: minus the scan code.
using KeyCode = std::int16_t;

namespace key {
constexpr KeyCode backspace = 8, tab = 9, ctrl_l = 12, enter = 13, ctrl_y = 25, esc = 27;
constexpr KeyCode up = -72, down = -80, left = -75, right = -77, home = -71, end = -79;
constexpr KeyCode page_up = -73, page_down = -81, insert = -82, del = -83;
constexpr KeyCode ctrl_left = -115, ctrl_right = -116;
// No key: the terminal's size changed (from read_key_or_resize only; no scan
// code comes this far below zero).
constexpr KeyCode resize = -256;
}  // namespace key

std::uint8_t read_raw_key();
KeyCode read_key();
// For the screens that lay themselves out from the screen's size (the viewer,
// the lister, the choosers): key::resize when the terminal's size changed,
// which they take up with take_new_size (screen/screen_size.h). Boxes that
// wait for a key read with read_key, so the screen keeps its size until they
// are closed.
KeyCode read_key_or_resize();

}  // namespace screen
