// Standard output as the command-line inspector writes to it: a terminal
// (which gets colours) or a file or pipe (which gets plain text).
#pragma once

#include "platform/terminal/sgr.h"

namespace platform {

struct OutputTerminal {
    bool is_terminal = false;
    // The colours as for the screen (terminfo, COLORTERM, NETLOUPE_PALETTE,
    // NO_COLOR); the 8 ANSI colours when the terminal's type is not known.
    ColourMode colour_mode = ColourMode::ansi8;
};

OutputTerminal standard_output_terminal();

}  // namespace platform
