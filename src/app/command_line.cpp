/*
 * Reads argv in one pass into a CommandLine and builds the texts for help and version. Options and
 * plain arguments are told apart by their leading dashes alone, so nothing here opens a file or
 * checks that a packet exists. The result starts as a view request, and that starting value
 * doubles as the mark that no option has been met yet.
 */
#include "app/command_line.h"

#include <string_view>

#include "build_info.h"
#include "platform/terminal_console.h"

namespace app {

namespace {

// The name includes its dashes, because it is compared with the whole argument: --help matches,
// --help=x does not.
struct Option {
    std::string_view name;
    Request request;
};

// Every option the program knows.
constexpr Option kOptions[] = {
    {"--help", Request::help},
    {"--version", Request::version},
};

constexpr std::string_view kEndOfOptions = "--";

// The length test keeps a lone "--" from counting as an option. An argument with a single dash,
// such as -x, is not one either and is taken as the packet argument.
bool looks_like_option(std::string_view argument) {
    return argument.size() > kEndOfOptions.size() && argument.substr(0, 2) == kEndOfOptions;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv) {
    CommandLine line;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Only the first "--" is swallowed. With "-- --help" the request stays view and the
        // argument becomes "--help"; a second "--" would itself be an argument.
        if (!options_ended && argument == kEndOfOptions) {
            options_ended = true;
            continue;
        }
        if (options_ended || !looks_like_option(argument)) {
            if (!line.argument) line.argument = std::string(argument);
            continue;
        }
        // The first option has already replaced view, so later ones are skipped, even unknown
        // ones: "--version --bogus" still asks for the version.
        if (line.request != Request::view) continue;
        // Unknown is assumed first, and a match in the table then overwrites the request and
        // clears the stored text.
        line.request = Request::unknown_option;
        line.unknown = std::string(argument);
        for (const Option& option : kOptions) {
            if (option.name == argument) {
                line.request = option.request;
                line.unknown.clear();
            }
        }
    }
    return line;
}

std::string help_text() {
    // Both minimum sizes come from the console class, so the help follows any change to them.
    const std::string columns = std::to_string(platform::TerminalConsole::kMinimumColumns);
    const std::string rows = std::to_string(platform::TerminalConsole::kMinimumRows);
    return "Usage: netloupe PACKET\n"
           "       netloupe NETWORKID=x\n"
           "       netloupe --help | --version\n"
           "\n"
           "Views the messages of a VBBS host's mail packets on a text terminal, and\n"
           "saves a packet without the messages marked deleted.\n"
           "\n"
           "  PACKET        the packet file to view: a Linux path, or a DOS path such as\n"
           "                C:\\VBBS\\NET\\P0000012.345\n"
           "  NETWORKID=x   choose a node of host network x, then one of the packets\n"
           "                waiting for it\n"
           "  --help        show this text\n"
           "  --version     show the version\n"
           "  --            take the next argument as a packet path, even if it starts\n"
           "                with --\n"
           "\n"
           "Environment:\n"
           "  VBBS              the folder of the host's SYSPATHS.CFG (a DOS or Linux\n"
           "                    path); without it, the current directory\n"
           "  NETLOUPE_DRIVE_x  the Linux folder that drive x: of DOS paths stands for,\n"
           "                    e.g. NETLOUPE_DRIVE_C=/srv/vbbs; without it, x:\\ is /\n"
           "  TERM              the terminal type, looked up in terminfo; the terminal\n"
           "                    needs at least " + columns + " columns and " + rows + " rows\n"
           "  LANG              a UTF-8 locale (LC_ALL and LC_CTYPE count too) shows the\n"
           "                    frames and glyphs; other locales get ASCII frames\n"
           "  PATH              searched first for PKZIP.EXE and PKUNZIP.EXE\n"
           "\n"
           "NETLOUPE.CFG (written by nlconf) is read from the host's home folder named in\n"
           "SYSPATHS.CFG, NET.0 and NET.x from its network folder. A packet is saved\n"
           "through NETLOUPE.TMP in the current directory. See netloupe(1).\n";
}

std::string version_text() { return std::string("netloupe ") + build_info::kVersion + "\n"; }

}  // namespace app
