#include "cli/command_line.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/network_argument.h"
#include "build_info.h"
#include "platform/system/ascii_case.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/terminal_console.h"

namespace cli {

namespace {

// What an option takes from the argument after it.
enum class Takes { nothing, message_number, message_list, field_pattern };

struct Option {
    std::string_view name;
    Request request;                      // the request it makes; view for one that only changes how
    bool CommandLine::*flag = nullptr;    // the flag it sets
    Takes takes = Takes::nothing;
};

// Every option the program knows.
constexpr Option kOptions[] = {
    {"--help", Request::help},
    {"--version", Request::version},
    {"--list", Request::list},
    {"--json", Request::view, &CommandLine::json},
    {"--show", Request::show, nullptr, Takes::message_number},
    {"--plain", Request::view, &CommandLine::plain},
    {"--delete", Request::delete_messages, nullptr, Takes::message_list},
    {"--delete-matching", Request::delete_messages, nullptr, Takes::field_pattern},
    {"--dry-run", Request::view, &CommandLine::dry_run},
};

constexpr std::string_view kEndOfOptions = "--";

bool looks_like_option(std::string_view argument) {
    return argument.size() > kEndOfOptions.size() && argument.substr(0, 2) == kEndOfOptions;
}

const Option* find_option(std::string_view name) {
    for (const Option& option : kOptions)
        if (option.name == name) return &option;
    return nullptr;
}

// A message number: decimal digits only, 1 to 4294967295.
std::optional<std::uint32_t> parse_message_number(std::string_view text) {
    const std::optional<std::uint32_t> number = read_message_number(text);
    if (number && *number == 0) return std::nullopt;
    return number;
}

constexpr struct {
    std::string_view name;
    MatchField field;
} kMatchFields[] = {
    {"from", MatchField::from}, {"to", MatchField::to}, {"title", MatchField::title}, {"text", MatchField::text}};

// FIELD=PATTERN; nothing, with `problem` set, for an unknown field, an empty
// pattern (which would match every message) or one that is not UTF-8 of
// characters code page 437 has.
std::optional<FieldPattern> parse_field_pattern(std::string_view text, std::string& problem) {
    const std::size_t equals = text.find('=');
    const std::string given = "\"" + std::string(text) + "\"";
    if (equals != text.npos) {
        const std::string_view name = text.substr(0, equals);
        for (const auto& known : kMatchFields) {
            if (!platform::equal_ignoring_case(name, known.name)) continue;
            if (equals + 1 == text.size()) {
                problem = "--delete-matching " + std::string(text) + " needs a pattern";
                return std::nullopt;
            }
            const std::optional<std::string> pattern = platform::utf8_text_to_cp437(text.substr(equals + 1));
            if (!pattern) {
                problem = "--delete-matching " + given + ": the pattern holds a character no packet can hold";
                return std::nullopt;
            }
            return FieldPattern{known.field, *pattern};
        }
    }
    problem = "--delete-matching takes from=, to=, title= or text= and a pattern, not " + given;
    return std::nullopt;
}

// What the options given leave wrong for the request they made; empty when
// nothing is.
std::string usage_problem(const CommandLine& line) {
    const bool inspecting = line.request == Request::list || line.request == Request::show;
    if (inspecting && !line.argument)
        return std::string(line.request == Request::list ? "--list" : "--show") + " needs a packet";
    const bool deleting = line.request == Request::delete_messages;
    if (line.json && line.request != Request::list && !deleting) return "--json goes with --list, --delete or --delete-matching";
    if (line.request == Request::show && line.argument && is_network_argument(line.argument->c_str()))
        return "--show takes a packet, not a network";
    if (line.plain && line.request != Request::show) return "--plain goes with --show";
    if (line.dry_run && !deleting) return "--dry-run goes with --delete or --delete-matching";
    if (deleting && line.packets.empty())
        return line.delete_list ? "--delete needs a packet" : "--delete-matching needs a packet";
    if (deleting && line.delete_list) {
        if (!line.patterns.empty()) return "--delete and --delete-matching do not go together";
        if (line.packets.size() != 1) return "--delete takes one packet";
        if (is_network_argument(line.packets.front().c_str())) return "--delete takes a packet, not a network";
    }
    return {};
}

}  // namespace

std::string_view match_field_name(MatchField field) {
    for (const auto& known : kMatchFields)
        if (known.field == field) return known.name;
    return {};
}

CommandLine read_command_line(int argc, const char* const* argv) {
    CommandLine line;
    std::string value_problem;
    bool options_ended = false;
    // A deletion goes with no other request: `--delete 3 --list P` is refused,
    // not taken for either.
    bool other_request = false, delete_seen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!options_ended && argument == kEndOfOptions) {
            options_ended = true;
            continue;
        }
        if (options_ended || !looks_like_option(argument)) {
            if (!line.argument) line.argument = std::string(argument);
            line.packets.emplace_back(argument);
            continue;
        }
        const Option* option = find_option(argument);
        if (option == nullptr) {
            if (line.request == Request::view) {
                line.request = Request::unknown_option;
                line.unknown = std::string(argument);
            }
            continue;
        }
        if (option->flag != nullptr) line.*(option->flag) = true;
        if (option->request == Request::delete_messages) delete_seen = true;
        else if (option->request != Request::view) other_request = true;
        std::optional<std::uint32_t> number;
        if (option->takes != Takes::nothing) {
            if (i + 1 >= argc) {
                const char* what = option->takes == Takes::message_number ? " needs a message number"
                                   : option->takes == Takes::message_list ? " needs message numbers"
                                                                          : " needs FIELD=PATTERN";
                value_problem = std::string(option->name) + what;
            } else {
                const std::string_view given = argv[++i];
                switch (option->takes) {
                    case Takes::message_number:
                        number = parse_message_number(given);
                        if (!number)
                            value_problem = std::string(option->name) + " takes a message number from 1, not \"" +
                                            std::string(given) + "\"";
                        break;
                    case Takes::message_list:
                        if (line.delete_list) value_problem = "--delete is given more than once";
                        else line.delete_list = parse_message_list(given, value_problem);
                        break;
                    case Takes::field_pattern:
                        if (const auto pattern = parse_field_pattern(given, value_problem)) line.patterns.push_back(*pattern);
                        break;
                    case Takes::nothing:
                        break;
                }
            }
        }
        const bool deciding = option->request != Request::view && line.request == Request::view;
        if (deciding) {
            line.request = option->request;
            if (number) line.message = *number;
        }
        // A deletion's values all count, whichever of its options came first.
        if (!value_problem.empty() && (deciding || option->request == Request::delete_messages) &&
            line.request != Request::bad_usage && line.request != Request::unknown_option) {
            line.request = Request::bad_usage;
            line.problem = value_problem;
        }
        value_problem.clear();
    }
    if (delete_seen && other_request && line.request != Request::unknown_option &&
        line.request != Request::bad_usage) {
        line.request = Request::bad_usage;
        line.problem = "--delete and --delete-matching go with no other request";
    }
    if (line.request == Request::view || line.request == Request::list || line.request == Request::show ||
        line.request == Request::delete_messages) {
        line.problem = usage_problem(line);
        if (!line.problem.empty()) line.request = Request::bad_usage;
    }
    return line;
}

std::string help_text() {
    const std::string columns = std::to_string(platform::TerminalConsole::kMinimumColumns);
    const std::string rows = std::to_string(platform::TerminalConsole::kMinimumRows);
    return "Usage: netloupe PACKET\n"
           "       netloupe NETWORKID=x\n"
           "       netloupe --list [--json] PACKET\n"
           "       netloupe --show N [--plain] PACKET\n"
           "       netloupe --delete LIST [--dry-run] [--json] PACKET\n"
           "       netloupe --delete-matching FIELD=PATTERN... [--dry-run] [--json]\n"
           "                PACKET...\n"
           "       netloupe --help | --version\n"
           "\n"
           "Views the messages of a VBBS host's mail packets on a text terminal, and\n"
           "saves a packet without the messages marked deleted.\n"
           "\n"
           "  PACKET        the packet file to view: a Linux path, or a DOS path such as\n"
           "                C:\\VBBS\\NET\\P0000012.345\n"
           "  NETWORKID=x   choose a node of host network x, then one of the packets\n"
           "                waiting for it\n"
           "  --list        one line per message on standard output, tab-separated:\n"
           "                number, subtype, from, to, title, date text, text length,\n"
           "                posting time (ISO 8601, UTC)\n"
           "  --json        with --list: one JSON array of the same\n"
           "  --show N      message N: its header lines and its text, in colour on a\n"
           "                terminal\n"
           "  --plain       with --show: no colours, also on a terminal\n"
           "  --delete LIST  save PACKET without the messages LIST names: numbers and\n"
           "                ranges as the viewer counts them (3, 7-9, 2,5,10-12); a number\n"
           "                past the packet's end is an error and nothing is written\n"
           "  --delete-matching FIELD=PATTERN\n"
           "                save each PACKET (a file, ARCHIVE:ENTRY or NETWORKID=x for\n"
           "                every waiting packet) without the messages whose FIELD\n"
           "                matches PATTERN; given more than once, any pattern takes a\n"
           "                message. FIELD: from or to (\"name #user @node network\" as\n"
           "                --list shows it), title, or text (as --show lays it out,\n"
           "                without colour codes or escape sequences). PATTERN is a\n"
           "                regular expression as the viewer's find takes it (PCRE2,\n"
           "                case ignored unless it holds a capital letter)\n"
           "  --dry-run     with --delete or --delete-matching: list what would go, one\n"
           "                --list line per message, and write nothing\n"
           "  --help        show this text\n"
           "  --version     show the version\n"
           "  --            take the next argument as a packet path, even if it starts\n"
           "                with --\n"
           "\n"
           "--list and --show write UTF-8, need no terminal and never write the packet;\n"
           "a packet they cannot read gives one line on standard error and status 1.\n"
           "\n"
           "--delete and --delete-matching print a line per deleted message and one per\n"
           "packet with the counts (--json: one JSON array), and save as the viewer\n"
           "does; a zipped packet is unpacked into the current directory and put back\n"
           "with PKZIP. Status: 0 every packet handled (nothing matched: nothing\n"
           "written); 1 a packet could not be read or written (named on standard error,\n"
           "the others still handled, except after a packet whose changes stay in\n"
           "NETLOUPE.TMP: the run stops there); 2 a packet was changed by another\n"
           "program meanwhile and was not overwritten (1 wins over 2); 255 bad usage.\n"
           "\n"
           "Environment:\n"
           "  VBBS              the folder of the host's SYSPATHS.CFG (a DOS or Linux\n"
           "                    path); without it, the current directory. --list and\n"
           "                    --show take network names from its NET.0 only when it\n"
           "                    is set, and show networks as numbers otherwise\n"
           "  NETLOUPE_DRIVE_x  the Linux folder that drive x: of DOS paths stands for,\n"
           "                    e.g. NETLOUPE_DRIVE_C=/srv/vbbs; without it, x:\\ is /\n"
           "  TERM              the terminal type, looked up in terminfo; the terminal\n"
           "                    needs at least " + columns + " columns and " + rows + " rows\n"
           "  LANG              a UTF-8 locale (LC_ALL and LC_CTYPE count too) shows the\n"
           "                    frames and glyphs; other locales get their own character\n"
           "                    set's letters and signs, and ASCII frames\n"
           "  COLORTERM         truecolor or 24bit: the DOS colours as the VGA's own\n"
           "  NETLOUPE_PALETTE  vga: the VGA's colours anyway; terminal: the terminal's\n"
           "                    own 16 colours\n"
           "  NO_COLOR          set and not empty: no colours, only bold, underline and\n"
           "                    reverse video (as on terminals without colours)\n"
           "  PATH              searched first for PKZIP.EXE and PKUNZIP.EXE\n"
           "\n"
           "NETLOUPE.CFG (written by nlconf) is read from the host's home folder named in\n"
           "SYSPATHS.CFG, NET.0 and NET.x from its network folder. A packet is saved\n"
           "through NETLOUPE.TMP in the current directory. See netloupe(1).\n";
}

std::string version_text() { return std::string("netloupe ") + build_info::kVersion + "\n"; }

}  // namespace cli
