/*
 * Recognises control lines and copies a text without them, walking it line by line.
 */
#include "text/control_lines.h"

#include <algorithm>

namespace text {

namespace {

constexpr std::uint8_t kHiddenMarker = 4;
constexpr std::uint8_t kLineFeed = 10;

}  // namespace

// Looks only at the two bytes, so the caller must pass a line's start. A marker as the last byte
// doesn't count.
bool starts_control_line(std::span<const std::uint8_t> text, std::size_t at) {
    return at + 1 < text.size() && text[at] == kHiddenMarker && text[at + 1] >= '0' && text[at + 1] <= '9';
}

std::vector<std::uint8_t> text_to_lay_out(std::span<const std::uint8_t> text, ControlLines control) {
    if (control == ControlLines::shown) return {text.begin(), text.end()};
    std::vector<std::uint8_t> out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto end_of_line = std::find(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), kLineFeed);
        // One past the line feed, so a dropped line takes its feed along: for 4, 1, x, LF, h, i
        // `next` is 4 and only hi is kept.
        const std::size_t next = end_of_line == text.end() ? text.size() : static_cast<std::size_t>(end_of_line - text.begin()) + 1;
        if (!starts_control_line(text, at)) out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(next));
        at = next;
    }
    return out;
}

}  // namespace text
