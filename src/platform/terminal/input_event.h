// One unit of input as the console delivers it: a byte of the PC keyboard's
// stream (a zero byte followed by the scan code for an extended key) or a
// mouse event, in the order they came.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/terminal/mouse_event.h"

namespace platform {

struct InputEvent {
    std::uint8_t byte = 0;             // the key byte; 0 when `mouse` holds the event
    std::optional<MouseEvent> mouse;

    static InputEvent key_byte(std::uint8_t byte) { return {byte, std::nullopt}; }
    static InputEvent mouse_event(const MouseEvent& event) { return {0, event}; }

    bool operator==(const InputEvent&) const = default;
};

}  // namespace platform
