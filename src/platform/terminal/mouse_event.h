// A mouse event as the terminal reports it: what happened, with which button,
// on which cell, with which modifier keys held.
#pragma once

#include <cstdint>

namespace platform {

struct MouseEvent {
    enum class Action : std::uint8_t { press, release, move, wheel_up, wheel_down };
    enum class Button : std::uint8_t { none, left, middle, right };

    Action action = Action::press;
    Button button = Button::none;   // none for the wheel, a move without a button and some releases
    int column = 0;                 // 0-based cell
    int row = 0;
    bool shift = false;
    bool alt = false;
    bool ctrl = false;

    bool operator==(const MouseEvent&) const = default;
};

}  // namespace platform
