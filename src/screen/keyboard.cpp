// Keys from the console's input as KeyCode values, and the mouse events that
// come among them.
#include "screen/keyboard.h"

#include "platform/terminal/console.h"

namespace screen {

namespace {

// The rest of an extended key after its zero byte: minus its scan code.
KeyCode extended_key() { return static_cast<KeyCode>(-read_raw_key()); }

KeyCode key_of_byte(std::uint8_t first) { return first != 0 ? KeyCode{first} : extended_key(); }

}  // namespace

// The console blocks until input is there (and puts the screen on the
// terminal before it waits), so there is no polling loop here.
std::uint8_t read_raw_key() { return platform::console().read_key_byte(); }

InputEvent read_input(unsigned also, const platform::WakeSource* wake) {
    using Wakeup = platform::Console::Wakeup;
    platform::Console& console = platform::console();
    for (;;) {
        if (wake) {
            const Wakeup woken = console.wait_for_input_or(*wake, (also & with_resize) != 0);
            if (woken == Wakeup::resize) return {key::resize, std::nullopt};
            if (woken == Wakeup::source) return {key::wake, std::nullopt};
        } else if ((also & with_resize) && !console.wait_for_event_or_resize()) {
            return {key::resize, std::nullopt};
        }
        const platform::InputEvent event = console.read_event();
        if (!event.mouse) return {key_of_byte(event.byte), std::nullopt};
        // A click made on the screen at its old size points at nothing of the
        // new layout: while a new size is pending, mouse events are dropped.
        if ((also & with_mouse) && !console.resize_pending()) return {key::mouse, event.mouse};
    }
}

KeyCode read_key() { return read_input(keys_only).key; }

KeyCode read_key_or_resize() { return read_input(with_resize).key; }

std::optional<KeyCode> key_if_waiting() {
    if (!platform::console().key_waiting()) return std::nullopt;
    return key_of_byte(read_raw_key());
}

bool is_click(const MouseEvent& event) {
    return event.action == MouseEvent::Action::press && event.button != MouseEvent::Button::none;
}

bool is_left_click(const MouseEvent& event) {
    return event.action == MouseEvent::Action::press && event.button == MouseEvent::Button::left;
}

void wait_for_key_or_click() {
    for (;;) {
        const InputEvent input = read_input(with_mouse);
        if (!input.mouse || is_click(*input.mouse)) return;
    }
}

}  // namespace screen
