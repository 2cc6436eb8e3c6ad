// Which colours the program sends a terminal: what terminfo says of it, what
// the terminal declares in COLORTERM, and what the user asks for.
#pragma once

#include <string>

#include "platform/terminal/sgr.h"

namespace platform {

// The environment's say (each empty when unset).
struct ColourSettings {
    std::string no_color;    // NO_COLOR: set non-empty, no colours at all (no-color.org)
    std::string palette;     // NETLOUPE_PALETTE: "vga" direct colour anyway, "terminal" the terminal's own 16
    std::string colorterm;   // COLORTERM: "truecolor" or "24bit" declare direct colour

    static ColourSettings from_environment();
};

// NO_COLOR first, then NETLOUPE_PALETTE, then the terminal's own word:
// direct colour where COLORTERM or terminfo (RGB, Tc) declares it, none
// where terminfo gives fewer than 8 colours, the VGA palette's nearest fixed
// entries where it gives 256 or more, else the terminal's colours.
// A NETLOUPE_PALETTE of another value counts as unset.
ColourMode choose_colour_mode(int terminfo_colours, bool terminfo_direct, const ColourSettings& settings);

// The same for the terminfo entry loaded by setupterm and the environment.
ColourMode colour_mode_from_terminfo();

}  // namespace platform
