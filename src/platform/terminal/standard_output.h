// Standard output as the command-line inspector writes to it: a terminal
// (which gets colours) or a file or pipe (which gets plain text).
#pragma once

namespace platform {

struct OutputTerminal {
    bool is_terminal = false;
    // The terminal's colours by terminfo, 8 when its type is not known.
    int colours = 8;
};

OutputTerminal standard_output_terminal();

}  // namespace platform
