// The goto command: a message number typed in a small box.
#pragma once

#include <cstdint>

namespace viewer {

// Asks for a message number (1 to message_count) and returns its index; any
// other input (empty, not a number, 0, negative, too large, Esc) returns
// `current`.
std::uint32_t goto_message(std::uint32_t current, std::uint32_t message_count);

}  // namespace viewer
