// The command line: the one place that looks at argv for options, before
// the terminal is taken, so that --help and --version work without one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

enum class Request {
    view,            // the run sequence on the terminal, with `argument`
    help,            // help_text() on standard output, status 0
    version,         // version_text() on standard output, status 0
    list,            // one line (or, with --json, one JSON object) per message of the packet `argument`
    show,            // message `message` of the packet `argument`, header lines and text
    unknown_option,  // one line on standard error, status 255
    bad_usage,       // `problem` on standard error, status 255
};

struct CommandLine {
    Request request = Request::view;
    // The packet path or NETWORKID=x; none makes the run sequence show its
    // usage text.
    std::optional<std::string> argument;
    // The argument that looked like an option but is none (unknown_option).
    std::string unknown;
    // What is wrong with the options given (bad_usage).
    std::string problem;
    bool json = false;            // --json: the list as one JSON array
    bool plain = false;           // --plain: the message without colours also on a terminal
    std::uint32_t message = 0;    // the N of --show N, from 1
};

// Arguments that start with "--" are options, up to a lone "--", after which
// every argument is taken as it stands. The first argument that is not an
// option is the packet path or NETWORKID=x; later ones are not used, as
// before. The first option that makes a request decides it; --json and
// --plain only change how --list and --show write, and are refused with
// anything else. --show takes the argument after it as its message number.
CommandLine read_command_line(int argc, const char* const* argv);

// The usage and the environment the program reads, for --help.
std::string help_text();

// "netloupe 2.0\n", the version from the build.
std::string version_text();

}  // namespace app
