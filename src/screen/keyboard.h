// Keys from the console as KeyCode values, and the mouse.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/system/wake_source.h"
#include "platform/terminal/mouse_event.h"

namespace screen {

// 1-255: an ordinary key's character code; negative: minus the scan code.
using KeyCode = std::int16_t;

namespace key {
constexpr KeyCode backspace = 8, tab = 9, ctrl_l = 12, enter = 13, ctrl_y = 25, esc = 27;
constexpr KeyCode up = -72, down = -80, left = -75, right = -77, home = -71, end = -79;
constexpr KeyCode page_up = -73, page_down = -81, insert = -82, del = -83;
constexpr KeyCode ctrl_left = -115, ctrl_right = -116;
// No keys, below every scan code. resize: the terminal's size changed; mouse:
// a mouse event, which comes with the read's InputEvent. Only reads that ask
// for them return them.
constexpr KeyCode resize = -256;
constexpr KeyCode mouse = -257;
// No key either: what a read was also told to wait on fired (a watched
// folder changed, or the moment of its next look came).
constexpr KeyCode wake = -258;
}  // namespace key

using MouseEvent = platform::MouseEvent;

// What a read returns besides keys.
enum ReadAlso : unsigned { keys_only = 0, with_resize = 1, with_mouse = 2 };

// What read_input gives: a key, key::resize, or key::mouse with its event.
struct InputEvent {
    KeyCode key = 0;
    std::optional<MouseEvent> mouse;   // there exactly when key is key::mouse
};

std::uint8_t read_raw_key();
// The next key, or key::resize / key::mouse where `also` asks for them;
// mouse events not asked for are dropped. With `wake`, also key::wake when it
// fires first (one wait over both).
InputEvent read_input(unsigned also, const platform::WakeSource* wake = nullptr);
// Keys only: a mouse event counts as nothing.
KeyCode read_key();
// For the screens that lay themselves out from the screen's size (the viewer,
// the lister, the choosers): key::resize when the terminal's size changed,
// which they take up with take_new_size (screen/screen_size.h). Boxes that
// wait for a key read with read_key, so the screen keeps its size until they
// are closed.
KeyCode read_key_or_resize();
// A key that is waiting, without waiting for one; mouse events before it are
// dropped.
std::optional<KeyCode> key_if_waiting();

// A press of a mouse button, or of the left one.
bool is_click(const MouseEvent& event);
bool is_left_click(const MouseEvent& event);

// For the boxes that say "Press a key": a key, or a click.
void wait_for_key_or_click();

}  // namespace screen
