// Keys from the console's byte stream as KeyCode values, and the mouse events
// that stand in it as a scan code of their own.
#include "screen/keyboard.h"

#include "platform/terminal/console.h"

namespace screen {

namespace {

MouseEvent last_mouse_event;

// The rest of an extended key: minus its scan code, or a mouse event (true
// when it is for the screen as it is).
KeyCode extended_key(bool& mouse_taken) {
    const std::uint8_t scan = read_raw_key();
    mouse_taken = false;
    if (scan != platform::kMouseScanCode) return static_cast<KeyCode>(-scan);
    mouse_taken = platform::console().take_mouse_event(last_mouse_event);
    return key::mouse;
}

}  // namespace

// The console blocks until a byte is there (and puts the screen on the
// terminal before it waits), so there is no polling loop here.
std::uint8_t read_raw_key() { return platform::console().read_key_byte(); }

KeyCode read_input(unsigned also, const platform::WakeSource* wake) {
    using Wakeup = platform::Console::Wakeup;
    for (;;) {
        if (wake) {
            const Wakeup woken = platform::console().wait_for_input_or(*wake, (also & with_resize) != 0);
            if (woken == Wakeup::resize) return key::resize;
            if (woken == Wakeup::source) return key::wake;
        } else if ((also & with_resize) && !platform::console().wait_for_key_or_resize()) {
            return key::resize;
        }
        const std::uint8_t first = read_raw_key();
        if (first != 0) return first;
        bool mouse_taken = false;
        const KeyCode key = extended_key(mouse_taken);
        if (key != key::mouse) return key;
        if (mouse_taken && (also & with_mouse)) return key::mouse;
    }
}

KeyCode read_key() { return read_input(keys_only); }

KeyCode read_key_or_resize() { return read_input(with_resize); }

std::optional<KeyCode> key_if_waiting() {
    while (platform::console().key_waiting()) {
        const std::uint8_t first = read_raw_key();
        if (first != 0) return first;
        bool mouse_taken = false;
        const KeyCode key = extended_key(mouse_taken);
        if (key != key::mouse) return key;
    }
    return std::nullopt;
}

const MouseEvent& mouse_event() { return last_mouse_event; }

bool is_click(const MouseEvent& event) {
    return event.action == MouseEvent::Action::press && event.button != MouseEvent::Button::none;
}

bool is_left_click(const MouseEvent& event) {
    return event.action == MouseEvent::Action::press && event.button == MouseEvent::Button::left;
}

void wait_for_key_or_click() {
    while (read_input(with_mouse) == key::mouse && !is_click(mouse_event())) {
    }
}

}  // namespace screen
