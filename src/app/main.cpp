// netloupe: view and edit the mail packets of a VBBS host on a terminal.
#include <cstdio>
#include <string>

#include "app/run_sequence.h"
#include "platform/terminal_console.h"

int main(int argc, char** argv) {
    std::string error;
    auto terminal = platform::TerminalConsole::open(error);
    if (!terminal) {
        std::fprintf(stderr, "netloupe: %s\n", error.c_str());
        return 255;
    }
    platform::set_console(terminal.get());
    const int status = app::run_netloupe(argc, argv);
    terminal.reset();   // the last screen is shown and the terminal handed back
    platform::set_console(nullptr);
    return status;
}
