// The control lines of network mail: a line whose first byte is 4 (the
// renderer's hidden marker) and whose second is a digit, which mailers of
// other networks put in for each other and readers hide on request. A line
// runs from the text's start or a line feed up to and with the next line
// feed (or the text's end).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace text {

// Whether a text is laid out with its control lines, as the renderer shows
// them (the marker hides itself and the digit), or without them (they take
// no row at all).
enum class ControlLines { shown, hidden };

bool starts_control_line(std::span<const std::uint8_t> text, std::size_t at);

// The text as `control` lays it out: itself when shown, else without its
// control lines, every other byte as it was.
std::vector<std::uint8_t> text_to_lay_out(std::span<const std::uint8_t> text, ControlLines control);

}  // namespace text
