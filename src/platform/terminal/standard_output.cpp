#include "platform/terminal/standard_output.h"

#include <unistd.h>

#include <string>

#include "platform/terminal/terminfo.h"

namespace platform {

OutputTerminal standard_output_terminal() {
    OutputTerminal terminal;
    terminal.is_terminal = ::isatty(STDOUT_FILENO) == 1;
    std::string error;
    if (terminal.is_terminal && terminfo::load(STDOUT_FILENO, error)) {
        const int colours = terminfo::number_capability("colors");
        if (colours > 0) terminal.colours = colours;
    }
    return terminal;
}

}  // namespace platform
