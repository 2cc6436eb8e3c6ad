// netloupe: view and edit the mail packets of a VBBS host on a terminal.
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/network_names.h"
#include "cli/node_report.h"
#include "cli/packet_check.h"
#include "cli/packet_deletion.h"
#include "cli/packet_find.h"
#include "cli/packet_inspector.h"
#include "cli/trash_commands.h"
#include "cli/trash_restore.h"
#include "app/run_sequence.h"
#include "host/day_number.h"
#include "platform/system/system.h"
#include "platform/terminal/standard_output.h"
#include "platform/terminal/terminal_console.h"

namespace {

// --help and --version: standard output that cannot take the text is a
// failure, said as the inspector says it.
int print(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "netloupe: %s\n", cli::cannot_write_text(errno).c_str());
    return 255;
}

// Where a command-line request writes: standard output, in its terminal's
// colours and character set when it is one (its table lives in `terminal`).
cli::InspectorOutput standard_output(const platform::OutputTerminal& terminal) {
    cli::InspectorOutput output;
    output.terminal = terminal.is_terminal;
    output.colour_mode = terminal.colour_mode;
    output.glyphs = &terminal.glyphs_to_write();
    return output;
}

// A request of the command line, which takes no terminal; the full-screen
// program (Request::view) is not one.
int run_request(const cli::CommandLine& command) {
    const platform::OutputTerminal terminal = platform::standard_output_terminal();
    switch (command.request) {
    case cli::Request::help:
        return print(cli::help_text());
    case cli::Request::version:
        return print(cli::version_text());
    case cli::Request::networks:
        return cli::print_networks(standard_output(terminal));
    case cli::Request::unknown_option:
        std::fprintf(stderr, "netloupe: unknown option %s (netloupe --help lists the options)\n",
                     command.unknown.c_str());
        return 255;
    case cli::Request::bad_usage:
        std::fprintf(stderr, "netloupe: %s (netloupe --help lists the options)\n", command.problem.c_str());
        return 255;
    case cli::Request::list:
    case cli::Request::show:
        return cli::run_inspector(command, cli::inspector_networks(), standard_output(terminal));
    case cli::Request::check:
        return cli::run_check(command.packets, command.json, cli::inspector_networks(), standard_output(terminal));
    case cli::Request::nodes: {
        cli::NodesRequest request{*command.argument, command.json, command.stale_days};
        request.now = platform::now_seconds();
        request.today = host::local_day_number(request.now);
        return cli::run_nodes(request, cli::inspector_networks(), standard_output(terminal));
    }
    case cli::Request::delete_messages:
        // No terminal is taken: the deletion runs with no console at all.
        return cli::run_deletion(command, cli::inspector_networks(), standard_output(terminal));
    case cli::Request::find:
        return cli::find_in_packets(cli::find_parameters(command), cli::inspector_networks(), standard_output(terminal));
    case cli::Request::trash_list:
    case cli::Request::trash_show:
    case cli::Request::trash_export:
    case cli::Request::trash_purge:
        return cli::run_trash(command, cli::inspector_networks(), standard_output(terminal), platform::now_seconds());
    case cli::Request::restore:
        return cli::run_restore(command, standard_output(terminal));
    case cli::Request::view:
        break;
    }
    return 255;
}

int run(int argc, char** argv) {
    const cli::CommandLine command = cli::read_command_line(argc, argv);
    if (command.request != cli::Request::view) return run_request(command);

    std::string error;
    auto terminal = platform::TerminalConsole::open(error);
    if (!terminal) {
        // Without an argument the usage comes first, as on a terminal.
        if (!command.argument) {
            std::fputs(app::usage_lines().c_str(), stdout);
            std::fflush(stdout);
        }
        std::fprintf(stderr, "netloupe: %s\n", error.c_str());
        return 255;
    }
    platform::set_console(terminal.get());
    // The run sequence sees the program's name and its one argument.
    std::vector<const char*> arguments = {argv[0]};
    if (command.argument) arguments.push_back(command.argument->c_str());
    const app::RunEnd end =
        app::run_netloupe(static_cast<int>(arguments.size()), arguments.data(), app::RunOptions{command.no_trash});
    terminal.reset();   // the last screen is shown and the terminal handed back
    platform::set_console(nullptr);
    if (!end.after_screen.empty()) std::fprintf(stderr, "%s\n", end.after_screen.c_str());
    return end.status;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever the layers below could not get memory for and did not turn
    // into a message of their own ends the program with one line, never with
    // an abort (the terminal is handed back on the way out).
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("netloupe: Out of memory\n", stderr);
        return 255;
    }
}
