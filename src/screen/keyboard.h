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
}  // namespace key

std::uint8_t read_raw_key();
KeyCode read_key();

}  // namespace screen
