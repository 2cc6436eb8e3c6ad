// SGR (select graphic rendition), the one place where a display attribute
// becomes the colour sequences sent to a terminal: by the presenter for the
// screen, and by the command-line inspector for a message on standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The colours in effect on a terminal: an attribute (0-255), or one of these.
inline constexpr int kPenUnknown = -2;   // not known
inline constexpr int kPenDefault = -1;   // the terminal's default colours (after sgr0)

// The shortest SGR that changes the colours in effect `from` to those of
// attribute `to`: the foreground (bright through 90-97 where the terminal has
// 16 colours or more, through bold where it has 8), the background, blink.
// Empty when nothing changes.
std::string sgr_change(int from, std::uint8_t to, int terminal_colours);

// Back to the terminal's default colours.
inline constexpr std::string_view kSgrReset = "\x1b[0m";

}  // namespace platform
