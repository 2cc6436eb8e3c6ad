// The one map between ANSI colour numbers (0 black, 1 red, 2 green, 3 yellow,
// 4 blue, 5 magenta, 6 cyan, 7 white) and the display colours of an attribute
// (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey).
// Message texts and the program's own texts name ANSI colours; the terminal
// is sent ANSI colours for the display colours of the cells.
#pragma once

#include <array>

namespace platform {

// ANSI colour n is the display colour given by the digit at position n.
inline constexpr char AnsiColourMap[] = "04261537";

constexpr int display_colour_of_ansi(int ansi_colour) { return AnsiColourMap[ansi_colour & 7] - '0'; }

namespace detail {
constexpr std::array<int, 8> ansi_colours_of_display_colours() {
    std::array<int, 8> ansi{};
    for (int n = 0; n < 8; ++n) ansi[static_cast<std::size_t>(display_colour_of_ansi(n))] = n;
    return ansi;
}
inline constexpr std::array<int, 8> kAnsiOfDisplay = ansi_colours_of_display_colours();
}  // namespace detail

constexpr int ansi_colour_of_display(int display_colour) {
    return detail::kAnsiOfDisplay[static_cast<std::size_t>(display_colour & 7)];
}

}  // namespace platform
