// netloupe: view and edit the mail packets of a VBBS host on a terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/packet_inspector.h"
#include "app/run_sequence.h"
#include "platform/terminal/standard_output.h"
#include "platform/terminal/terminal_console.h"

int main(int argc, char** argv) {
    const app::CommandLine command = app::read_command_line(argc, argv);
    switch (command.request) {
    case app::Request::help:
        std::fputs(app::help_text().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 255;
    case app::Request::version:
        std::fputs(app::version_text().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 255;
    case app::Request::unknown_option:
        std::fprintf(stderr, "netloupe: unknown option %s (netloupe --help lists the options)\n",
                     command.unknown.c_str());
        return 255;
    case app::Request::bad_usage:
        std::fprintf(stderr, "netloupe: %s (netloupe --help lists the options)\n", command.problem.c_str());
        return 255;
    case app::Request::list:
    case app::Request::show: {
        const platform::OutputTerminal terminal = platform::standard_output_terminal();
        app::InspectorOutput output;
        output.terminal = terminal.is_terminal;
        output.colour_mode = terminal.colour_mode;
        return app::run_inspector(command, app::inspector_networks(), output);
    }
    case app::Request::view:
        break;
    }

    std::string error;
    auto terminal = platform::TerminalConsole::open(error);
    if (!terminal) {
        std::fprintf(stderr, "netloupe: %s\n", error.c_str());
        return 255;
    }
    platform::set_console(terminal.get());
    // The run sequence sees the program's name and its one argument.
    std::vector<const char*> arguments = {argv[0]};
    if (command.argument) arguments.push_back(command.argument->c_str());
    const int status = app::run_netloupe(static_cast<int>(arguments.size()), arguments.data());
    terminal.reset();   // the last screen is shown and the terminal handed back
    platform::set_console(nullptr);
    return status;
}
