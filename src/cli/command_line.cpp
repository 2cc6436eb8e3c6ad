/*
 * Turns the program's arguments into a CommandLine: the request to run, its operands and its
 * modifiers, or a problem text when the line is refused. The table kOptions drives nearly all of
 * it; its rows say what value an option takes, which operands its request accepts and which
 * requests a modifier goes with. read_command_line looks ahead for --trash, walks the arguments
 * once while storing values, and only afterwards checks modifiers and operands, which need the
 * final request. The helpers report a fault as a message string, empty meaning none, and apart
 * from an unknown option, which outranks the others, the first one found is kept. The help and
 * version texts are built here too.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/network_argument.h"
#include "build_info.h"
#include "platform/system/ascii_case.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/terminal_console.h"

namespace cli {

namespace {

// What an option takes from the argument after it.
enum class Takes { nothing, message_number, message_list, field_pattern, days, pattern, field_name, trash_id, packet };

// What a request's arguments that are not options are.
enum class Operands {
    // The default kind. The packet limit and the network rules of an Option row are applied to
    // this kind alone, since packets_problem returns before them for filters and ids.
    packets,   // packets (or NETWORKID=x where it reads a network)
    filters,   // FIELD=PATTERN filters of the trash
    ids,       // trash IDs, as --trash lists them
};

// A hundred years: more days than any mail waits.
constexpr std::uint32_t kMostDays = 36500;

// The options that make a request, and the modifiers that go with some of
// them (named by the options that make those requests).
constexpr std::size_t kMostPartners = 8;

// The partner that stands for the full-screen form (no request) in a
// modifier's goes_with.
constexpr std::string_view kFullScreenPartner = "a packet to view";

// One row of kOptions. A name need not be unique: "--show" has a plain row and one within --trash,
// and find_option picks between them. The rows use designated initializers, so the fields they
// name must come in the order declared here. A row whose request is view is treated as a modifier,
// so a real request must not carry that value.
struct Option {
    std::string_view name;
    Request request;                      // the request it makes; view for a modifier
    bool CommandLine::*flag = nullptr;    // the flag a modifier sets
    Takes takes = Takes::nothing;
    bool repeatable = false;              // may be given more than once
    // A modifier: the options whose requests it goes with.
    std::array<std::string_view, kMostPartners> goes_with{};
    // A request: how many packets (or NETWORKID=x) it takes at most (-1: any),
    // and whether a network is one of them.
    int most_packets = 0;
    // When false, packets_problem refuses an operand of the form NETWORKID=x.
    bool takes_network = false;
    // Needs takes_network set as well: packets_problem checks this one first and takes_network
    // after it, so a row with this flag alone would refuse every operand, packets by the first
    // check and networks by the second.
    bool network_only = false;            // a network and nothing else
    // How packets_problem reads the collected operands. Filters and ids are moved out of
    // line.packets into fields of their own.
    Operands operands = Operands::packets;
    // Must be set in every row with Takes::days, because take_value writes through it without a
    // null check; --purge and --stale share that branch and differ only in this target.
    std::optional<std::int32_t> CommandLine::*days = nullptr;   // where a number of days goes
    // A sub-request: the request it is a form of, and how messages name it.
    std::string_view within{};
    // The full form, such as "--trash --show", which request_name prefers over the bare name.
    // goes_with compares with it too, so a modifier listed for "--show" does not go with "--trash
    // --show".
    std::string_view called{};
};

// Also the value of `within` in the sub-request rows. The walk compares it with the name of the
// --trash row, so the two spellings must stay equal.
constexpr std::string_view kTrash = "--trash";

// Every option the program knows. The full-screen form (no request) takes
// its packet or network itself and, as always, leaves later arguments unused.
constexpr Option kOptions[] = {
    {.name = "--help", .request = Request::help},
    {.name = "--version", .request = Request::version},
    {.name = "--networks", .request = Request::networks},
    {.name = "--list", .request = Request::list, .most_packets = 1, .takes_network = true},
    {.name = "--show", .request = Request::show, .takes = Takes::message_number, .most_packets = 1},
    {.name = "--delete", .request = Request::delete_messages, .takes = Takes::message_list, .most_packets = 1},
    {.name = "--delete-matching", .request = Request::delete_messages, .takes = Takes::field_pattern,
     .repeatable = true, .most_packets = -1, .takes_network = true},
    {.name = "--check", .request = Request::check, .most_packets = -1, .takes_network = true},
    {.name = "--nodes", .request = Request::nodes, .most_packets = 1, .takes_network = true, .network_only = true},
    {.name = "--find", .request = Request::find, .takes = Takes::pattern, .most_packets = -1, .takes_network = true},
    {.name = "--trash", .request = Request::trash_list, .most_packets = -1, .operands = Operands::filters},
    {.name = "--show", .request = Request::trash_show, .takes = Takes::trash_id, .within = kTrash,
     .called = "--trash --show"},
    {.name = "--export", .request = Request::trash_export, .most_packets = -1, .operands = Operands::ids,
     .within = kTrash, .called = "--trash --export"},
    {.name = "--purge", .request = Request::trash_purge, .takes = Takes::days, .days = &CommandLine::purge_days,
     .within = kTrash, .called = "--trash --purge"},
    {.name = "--restore", .request = Request::restore, .most_packets = -1, .operands = Operands::ids},
    {.name = "--json", .request = Request::view, .flag = &CommandLine::json,
     .goes_with = {"--list", "--delete", "--delete-matching", "--find", "--check", "--nodes", "--trash"}},
    {.name = "--stale", .request = Request::view, .takes = Takes::days, .goes_with = {"--nodes"},
     .days = &CommandLine::stale_days},
    {.name = "--to", .request = Request::view, .takes = Takes::packet, .goes_with = {"--restore"}},
    {.name = "--field", .request = Request::view, .takes = Takes::field_name, .goes_with = {"--find"}},
    {.name = "-c", .request = Request::view, .flag = &CommandLine::count_only, .goes_with = {"--find"}},
    {.name = "-l", .request = Request::view, .flag = &CommandLine::files_only, .goes_with = {"--find"}},
    {.name = "--plain", .request = Request::view, .flag = &CommandLine::plain, .goes_with = {"--show"}},
    {.name = "--hide-control", .request = Request::view, .flag = &CommandLine::hide_control, .goes_with = {"--show"}},
    {.name = "--dry-run", .request = Request::view, .flag = &CommandLine::dry_run,
     .goes_with = {"--delete", "--delete-matching", "--restore"}},
    {.name = "--no-trash", .request = Request::view, .flag = &CommandLine::no_trash,
     .goes_with = {"--delete", "--delete-matching", kFullScreenPartner}},
    {.name = "--force", .request = Request::view, .flag = &CommandLine::force,
     .goes_with = {"--delete", "--delete-matching", "--restore"}},
};

// Has the form of an option itself, so read_command_line tests for it before looking names up.
// trash_among stops at the same mark, since a --trash after it is an operand.
constexpr std::string_view kEndOfOptions = "--";

// "--name" or "-x"; a lone "-" is a name, as it is for most programs.
bool looks_like_option(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

// The option of that name; with --trash given, its sub-request of that name
// where it has one.
const Option* find_option(std::string_view name, bool trash_given = false) {
    // The first row of that name that is no form of --trash. Keeping the two kinds apart makes the
    // result independent of which of them stands first in the table.
    const Option* found = nullptr;
    // The row of that name within --trash, if there is one.
    const Option* trash_form = nullptr;
    for (const Option& option : kOptions) {
        if (option.name != name) continue;
        // Having a `within` is what marks a sub-request, so "--show" fills both candidates,
        // "--list" only `found` and "--export" only `trash_form`.
        if (!option.within.empty()) trash_form = &option;
        else if (found == nullptr) found = &option;
    }
    // A form of --trash counts as one with --trash on the line; a name that
    // only --trash has is still taken without it, to be told it goes with it.
    if (trash_form != nullptr && (trash_given || found == nullptr)) return trash_form;
    // Null when no row has the name, which read_command_line records as an unknown option.
    return found;
}

// How messages name a request.
std::string request_name(const Option& option) {
    // Only sub-requests fill `called`, so "--list" stays "--list" while the trash form of "--show"
    // becomes "--trash --show".
    return std::string(option.called.empty() ? option.name : option.called);
}

// Whether --trash is among the options (a value an option takes is none).
bool trash_among(int argc, const char* const* argv) {
    // Starts at 1 because argv[0] is the program's name. This walk has to step over values just as
    // read_command_line does, or the two would disagree about which arguments are options.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") return false;
        if (argument == kTrash) return true;
        // Looked up without knowing whether --trash is there, so "--show" gives its plain row.
        // That is enough because both rows of the name take a value; a name whose two forms
        // differed in this would be stepped over wrongly.
        const Option* option = find_option(argument);
        // Skips the value, so in "--find --trash FILE" the word --trash is the pattern searched
        // for and not a request.
        if (option != nullptr && option->takes != Takes::nothing) ++i;
    }
    return false;
}

// --delete and --delete-matching make the same request, so this is true for both. two_requests
// uses it to word their conflicts.
bool is_deletion(const Option& option) { return option.request == Request::delete_messages; }

// A message number: decimal digits only, 1 to 4294967295.
std::optional<std::uint32_t> parse_message_number(std::string_view text) {
    // Zero is turned down here and not by read_message_number itself, because the number of days
    // is read with that same function and may be 0.
    const std::optional<std::uint32_t> number = read_message_number(text);
    if (number && *number == 0) return std::nullopt;
    return number;
}

// The field names a user may type and the fields they stand for. parse_field_name and
// parse_field_pattern search it by name, ignoring case, and match_field_name searches it by field.
// A new field also needs adding to the messages that spell out the choices.
constexpr struct {
    std::string_view name;
    MatchField field;
} kMatchFields[] = {
    {"from", MatchField::from}, {"to", MatchField::to}, {"title", MatchField::title}, {"text", MatchField::text}};

// The bare name, as --field takes it; the FIELD=PATTERN form goes through parse_field_pattern.
std::optional<MatchField> parse_field_name(std::string_view name) {
    for (const auto& known : kMatchFields)
        if (platform::equal_ignoring_case(name, known.name)) return known.field;
    return std::nullopt;
}

// FIELD=PATTERN; nothing, with `problem` set, for an unknown field, an empty
// pattern (which would match every message) or one that is not UTF-8 of
// characters code page 437 has.
// `option` names the option in the problem.
std::optional<FieldPattern> parse_field_pattern(std::string_view text, std::string& problem,
                                                std::string_view option = "--delete-matching",
                                                std::string_view fields = "from=, to=, title= or text=") {
    // The first equals sign divides field from pattern, so a pattern may hold more of them:
    // "title=a=b" is the field title with the pattern "a=b".
    const std::size_t equals = text.find('=');
    const std::string given = "\"" + std::string(text) + "\"";
    if (equals != text.npos) {
        const std::string_view name = text.substr(0, equals);
        // Once a name matches, each path in the body returns. The message after the loop is
        // therefore reached only for an unknown field or an argument without an equals sign.
        for (const auto& known : kMatchFields) {
            if (!platform::equal_ignoring_case(name, known.name)) continue;
            // The sign is the last character, as in "from=", where it stands at 4 and the text is
            // 5 long.
            if (equals + 1 == text.size()) {
                problem = std::string(option) + " " + std::string(text) + " needs a pattern";
                return std::nullopt;
            }
            // The pattern is stored in code page 437, so one that cannot be converted is refused
            // here, before any packet is opened.
            const std::optional<std::string> pattern = platform::utf8_text_to_cp437(text.substr(equals + 1));
            if (!pattern) {
                problem = std::string(option) + " " + given + ": the pattern holds a character no packet can hold";
                return std::nullopt;
            }
            // The last member is left empty; the callers fill it with the argument as it was
            // typed, which the converted pattern no longer shows.
            return FieldPattern{known.field, *pattern, {}};
        }
    }
    problem = std::string(option) + " takes " + std::string(fields) + " and a pattern, not " + given;
    return std::nullopt;
}

// A --trash filter: the fields of --delete-matching, packet= or node=.
std::string take_trash_filter(std::string_view text, CommandLine& line) {
    // Replaces the default list in parse_field_pattern's message, so that a wrong filter is told
    // of packet= and node= too.
    constexpr std::string_view kFields = "from=, to=, title=, text=, packet= or node=";
    const std::size_t equals = text.find('=');
    // Empty when there is no equals sign. Such a filter matches neither name below and falls
    // through to parse_field_pattern, which words the refusal.
    const std::string_view name = text.substr(0, equals == text.npos ? 0 : equals);
    const bool node = platform::equal_ignoring_case(name, "node");
    if (equals != text.npos && (node || platform::equal_ignoring_case(name, "packet"))) {
        // The same two checks as in parse_field_pattern, made here because packet= and node= have
        // no MatchField and go into a list of their own.
        if (equals + 1 == text.size()) return std::string(kTrash) + " " + std::string(text) + " needs a pattern";
        const std::optional<std::string> pattern = platform::utf8_text_to_cp437(text.substr(equals + 1));
        if (!pattern)
            return std::string(kTrash) + " \"" + std::string(text) + "\": the pattern holds a character no pattern can hold";
        // The first member tells the two apart: true for node=, false for packet=. The typed text
        // is kept beside the converted pattern.
        line.place_patterns.push_back({node, *pattern, std::string(text)});
        return {};
    }
    // parse_field_pattern writes to this only when it fails, so returning it at the end gives an
    // empty string for a filter that was accepted.
    std::string problem;
    if (auto pattern = parse_field_pattern(text, problem, kTrash, kFields)) {
        pattern->given = std::string(text);
        line.patterns.push_back(*pattern);
    }
    return problem;
}

// A trash ID: decimal digits, from 1.
std::optional<std::int64_t> parse_trash_id(std::string_view text) {
    // Eighteen digits at most keeps the value below 10^18, well within 64 signed bits, so
    // std::stoll cannot throw for its range. The digit test also turns away the signs and leading
    // spaces that std::stoll would accept. Leading zeros pass as long as the length fits: "007" is
    // 7.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != text.npos) return std::nullopt;
    const std::int64_t id = std::stoll(std::string(text));
    // Catches "0" as well as "000", which the digit test lets through.
    if (id == 0) return std::nullopt;
    return id;
}

// What an option that takes a value is told when the value is missing.
std::string missing_value(const Option& option) {
    // Used when the option is the last argument. A new kind of value needs a case here and in
    // take_value: the empty string returned at the end would count as no problem, and the missing
    // value would go unnoticed.
    switch (option.takes) {
        case Takes::message_number: return std::string(option.name) + " needs a message number";
        case Takes::message_list: return std::string(option.name) + " needs message numbers";
        case Takes::field_pattern: return std::string(option.name) + " needs FIELD=PATTERN";
        case Takes::days: return std::string(option.name) + " needs a number of days";
        case Takes::trash_id: return std::string(option.name) + " needs a trash ID";
        case Takes::packet: return std::string(option.name) + " needs a packet";
        case Takes::pattern: return std::string(option.name) + " needs a pattern";
        case Takes::field_name: return std::string(option.name) + " needs from, to, title or text";
        case Takes::nothing: break;
    }
    return {};
}

// Takes the value `given` of `option` into `line`; a problem when it is none.
std::string take_value(const Option& option, std::string_view given, CommandLine& line) {
    std::string problem;
    // Stores the value straight into `line`, even if the line is refused later for another reason;
    // read_command_line then sets bad_usage, and the values already stored stay as they are. A
    // single-valued modifier given twice keeps its last value, so "--stale 3 --stale 5" leaves 5,
    // whereas patterns and fields add up.
    switch (option.takes) {
        case Takes::message_number:
            if (const auto number = parse_message_number(given)) line.message = *number;
            else problem = std::string(option.name) + " takes a message number from 1, not \"" + std::string(given) + "\"";
            break;
        case Takes::message_list:
            line.delete_list = parse_message_list(given, problem);
            // The list as typed is kept next to the parsed one, and it is stored even when
            // parse_message_list reports a problem.
            line.delete_list_text = std::string(given);
            break;
        case Takes::field_pattern:
            if (auto pattern = parse_field_pattern(given, problem)) {
                // Keeps the argument as typed, field name included. Each --delete-matching adds
                // one entry, in the order given.
                pattern->given = std::string(given);
                line.patterns.push_back(*pattern);
            }
            break;
        case Takes::days:
            // Reads the number directly and not through parse_message_number, because 0 days is a
            // valid value. The upper bound is tested before the cast, so the value fits the signed
            // 32-bit target: 36500 is taken and 36501 refused.
            if (const auto days = read_message_number(given); days && *days <= kMostDays)
                line.*(option.days) = static_cast<std::int32_t>(*days);
            else
                problem = std::string(option.name) + " takes a number of days from 0 to " + std::to_string(kMostDays) +
                          ", not \"" + std::string(given) + "\"";
            break;
        case Takes::pattern:
            // An empty pattern would match every line.
            if (given.empty()) {
                problem = std::string(option.name) + " needs a pattern";
            } else if (const std::optional<std::string> pattern = platform::utf8_text_to_cp437(given)) {
                line.find_pattern = *pattern;
            } else {
                problem = std::string(option.name) + " \"" + std::string(given) +
                          "\": the pattern holds a character no packet can hold";
            }
            break;
        case Takes::field_name:
            if (const auto field = parse_field_name(given)) {
                // A field already in the list is not added again, so "--field from --field FROM"
                // leaves a single entry. With no --field the list stays empty.
                if (std::find(line.find_fields.begin(), line.find_fields.end(), *field) == line.find_fields.end())
                    line.find_fields.push_back(*field);
            } else {
                problem = std::string(option.name) + " takes from, to, title or text, not \"" + std::string(given) + "\"";
            }
            break;
        case Takes::trash_id:
            if (const auto id = parse_trash_id(given)) line.trash_id = *id;
            else problem = std::string(option.name) + " takes a trash ID (as --trash lists them), not \"" +
                           std::string(given) + "\"";
            break;
        case Takes::packet:
            // Only an empty name is refused here. Whether the packet can be used is not looked at
            // while the arguments are read.
            if (given.empty()) problem = std::string(option.name) + " needs a packet";
            else line.restore_to = std::string(given);
            break;
        case Takes::nothing:
            break;
    }
    return problem;
}

// "--a", "--a or --b", "--a, --b or --c".
std::string names_joined(const std::array<std::string_view, kMostPartners>& names) {
    std::string joined;
    // The array has a fixed size and its unused places are empty, so the first empty name ends the
    // list. A row must therefore fill its partners from the front without gaps.
    std::size_t count = 0;
    while (count < names.size() && !names[count].empty()) ++count;
    for (std::size_t i = 0; i < count; ++i) {
        // The last name is joined with "or" and those before it with commas. With a count of 3,
        // the second name gets ", " and the third " or ".
        if (i > 0) joined += i + 1 == count ? " or " : ", ";
        joined += names[i];
    }
    return joined;
}

bool goes_with(const Option& modifier, const Option* request) {
    // Without a request the partner looked for is the full-screen form, so of the modifiers in the
    // table only --no-trash passes there. The names are compared as whole strings: --json goes
    // with "--trash", but not with "--trash --export".
    const std::string wanted = request != nullptr ? request_name(*request) : std::string(kFullScreenPartner);
    for (std::string_view partner : modifier.goes_with)
        if (partner == wanted) return true;
    return false;
}

// What two requests given together are told.
std::string two_requests(const Option& first, const Option& second) {
    // The order of these tests picks the wording. The same name comes first, so a repeated
    // --delete is told it was given twice and not that it clashes with --delete-matching. The test
    // for both deletions must in turn come before the one for either, which would otherwise answer
    // for the pair.
    if (first.name == second.name) return request_name(first) + " is given more than once";
    if (is_deletion(first) && is_deletion(second)) return "--delete and --delete-matching do not go together";
    if (is_deletion(first) || is_deletion(second)) return "--delete and --delete-matching go with no other request";
    return request_name(first) + " and " + request_name(second) + " do not go together";
}

// What the packets given leave wrong for the request; empty when nothing is.
std::string packets_problem(const Option& request, CommandLine& line) {
    // Runs after the whole line has been read, when the request is final. It also converts:
    // filters and trash IDs are parsed into their own fields of `line`, so a second call on the
    // same line would find them gone from line.packets.
    const std::string name = request_name(request);
    if (request.operands == Operands::filters) {
        for (const std::string& filter : line.packets)
            if (std::string problem = take_trash_filter(filter, line); !problem.empty()) return problem;
        // The arguments now live in the pattern lists, so they are taken out of the places where a
        // packet is kept. No filter at all is fine here, unlike with IDs, of which at least one is
        // needed.
        line.packets.clear();
        line.argument.reset();
        return {};
    }
    if (request.operands == Operands::ids) {
        if (line.packets.empty()) return name + " needs a trash ID (as --trash lists them)";
        for (const std::string& given : line.packets) {
            const std::optional<std::int64_t> id = parse_trash_id(given);
            if (!id) return name + " takes trash IDs (as --trash lists them), not \"" + given + "\"";
            // The order given is kept and a repeated ID is stored again. When a later one is
            // wrong, those before it have already been added, but the line is refused as a whole.
            line.trash_ids.push_back(*id);
        }
        // As with filters, an ID must not stay behind looking like a packet.
        line.packets.clear();
        line.argument.reset();
        return {};
    }
    // The table's default, which holds for requests such as --help and --networks, and for
    // "--trash --purge", whose number is the option's value and not an operand.
    if (request.most_packets == 0) {
        if (!line.packets.empty()) return name + " takes no packet, not \"" + line.packets.front() + "\"";
        return {};
    }
    // From here on at least one packet is required, which is also what lets the checks below use
    // front().
    if (line.packets.empty()) return name + " needs a packet";
    // Skipped for -1, which sets no limit. With a limit of 1, index 1 is the first packet too
    // many: "--list A B" names B. The message says "one packet", so a larger limit would need
    // other words.
    if (request.most_packets > 0 && line.packets.size() > static_cast<std::size_t>(request.most_packets))
        return name + " takes one packet, not also \"" + line.packets[request.most_packets] + "\"";
    if (request.network_only && !is_network_argument(line.packets.front().c_str()))
        return name + " takes a network (NETWORKID=x), not \"" + line.packets.front() + "\"";
    // For requests that work on a single packet file, such as --show and --delete.
    if (!request.takes_network)
        for (const std::string& packet : line.packets)
            if (is_network_argument(packet.c_str())) return name + " takes a packet, not a network";
    return {};
}

}  // namespace

std::string_view match_field_name(MatchField field) {
    // The reverse of parse_field_name. The view returned points at a string literal, so it stays
    // valid for the whole run; a value not in the table gives an empty one.
    for (const auto& known : kMatchFields)
        if (known.field == field) return known.name;
    return {};
}

// Every argument is read before anything is decided, so that nothing a user
// typed is left unread: an unknown option anywhere, a second request, a
// modifier that goes with another request or an argument too many refuses
// the whole line (the first such fault is the one told), and only then does
// the request run.
CommandLine read_command_line(int argc, const char* const* argv) {
    CommandLine line;
    // The row of the request so far, pointing into the static table. It stays null for the
    // full-screen form.
    const Option* request = nullptr;
    // Collected during the walk and checked after it, because a modifier may stand before its
    // request: in "--json --list P" the request is still unknown when --json is read.
    std::vector<const Option*> modifiers;
    std::string problem;
    bool options_ended = false;
    // Needed before the walk, since "--show" takes a message number alone and a trash ID with
    // --trash, and --trash may come after it, as in "--show 5 --trash".
    const bool trash_given = trash_among(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Only the first "--" ends the options; a second one is taken as an operand.
        if (!options_ended && argument == kEndOfOptions) {
            options_ended = true;
            continue;
        }
        if (options_ended || !looks_like_option(argument)) {
            // Holds the first operand alone, while line.packets collects them all. packets_problem
            // clears it again when the operands turn out to be filters or IDs.
            if (!line.argument) line.argument = std::string(argument);
            line.packets.emplace_back(argument);
            continue;
        }
        const Option* option = find_option(argument, trash_given);
        if (option == nullptr) {
            // Only the first unknown name is kept. The walk goes on, but whatever else it finds,
            // the line is refused.
            if (line.unknown.empty()) line.unknown = std::string(argument);
            continue;
        }
        // The next argument is taken as the value whatever it looks like, so "--find -c FILE"
        // searches for the text "-c".
        if (option->takes != Takes::nothing) {
            if (i + 1 >= argc) {
                if (problem.empty()) problem = missing_value(*option);
            } else if (const std::string value_problem = take_value(*option, argv[++i], line);
                       problem.empty()) {
                // take_value runs before the condition is tested, so the value is consumed and the
                // index moves on even when an earlier problem stands. Otherwise that value would
                // be read again as an option or an operand. What is assigned here may be empty,
                // which leaves the line without a problem.
                problem = value_problem;
            }
        }
        // Modifiers are only noted, so giving one twice is no fault. The branches after this one
        // settle the single request: the first is kept, a form of --trash replaces a plain
        // --trash, and --trash after one of its forms changes nothing. Anything else is a
        // conflict, unless it is the same repeatable row again, as with several --delete-matching.
        if (option->request == Request::view) {
            if (option->flag != nullptr) line.*(option->flag) = true;
            modifiers.push_back(option);
        } else if (request == nullptr) {
            request = option;
        } else if (!option->within.empty() && request->name == option->within) {
            request = option;   // --trash, then the form of it
        } else if (!request->within.empty() && option->name == request->within) {
            // the form of --trash, then --trash itself
        } else if (!(option == request && option->repeatable) && problem.empty()) {
            // `request` still holds the earlier option, so the message names the two in the order
            // they were typed.
            problem = two_requests(*request, *option);
        }
    }
    // Comes before the problem is looked at, so an unknown option is reported even when another
    // fault stood earlier on the line. The operands are left unchecked.
    if (!line.unknown.empty()) {
        line.request = Request::unknown_option;
        return line;
    }
    // The modifiers are tried in the order typed and the first that does not fit is reported. This
    // works only now that `request` has its final row, because "--trash" and "--trash --show"
    // accept different modifiers.
    if (problem.empty())
        for (const Option* modifier : modifiers)
            if (!goes_with(*modifier, request)) {
                problem = std::string(modifier->name) + " goes with " + names_joined(modifier->goes_with);
                break;
            }
    // Catches a name that exists only as a form of --trash, which find_option returns even without
    // it: "--export 5" is told that --export goes with --trash.
    if (problem.empty() && request != nullptr && !request->within.empty() && !trash_given)
        problem = std::string(request->name) + " goes with " + std::string(request->within);
    // Left out for the full-screen form, so its extra operands pass without a message. It follows
    // the checks above because it parses operands by the rules of the request, which must have
    // been accepted first.
    if (problem.empty() && request != nullptr) problem = packets_problem(*request, line);
    // Both go only with --find, so by this point the request is known to be that one.
    if (problem.empty() && line.count_only && line.files_only) problem = "-c and -l do not go together";
    // Without a request option the line means the full-screen form. A problem replaces this value
    // just below, so a caller has to look at the request before using the other fields.
    line.request = request != nullptr ? request->request : Request::view;
    if (!problem.empty()) {
        line.request = Request::bad_usage;
        line.problem = problem;
    }
    return line;
}

// Written by hand and not generated from kOptions, so a change to an option there, to its partners
// or to a limit has to be made here as well.
std::string help_text() {
    // Taken from the terminal code's own constants, so the size named under TERM follows them.
    const std::string columns = std::to_string(platform::TerminalConsole::kMinimumColumns);
    const std::string rows = std::to_string(platform::TerminalConsole::kMinimumRows);
    // The neighbouring literals are joined by the compiler into three pieces, with the two numbers
    // added between them. Each line carries its own line break, so a new line needs one too.
    return "Usage: netloupe PACKET\n"
           "       netloupe NETWORKID=x\n"
           "       netloupe --list [--json] PACKET\n"
           "       netloupe --show N [--plain] [--hide-control] PACKET\n"
           "       netloupe --delete LIST [--dry-run] [--force] [--json] PACKET\n"
           "       netloupe --delete-matching FIELD=PATTERN... [--dry-run] [--force]\n"
           "                [--json] PACKET...\n"
           "       netloupe --networks\n"
           "       netloupe --check [--json] PACKET...\n"
           "       netloupe --nodes NETWORKID=x [--stale DAYS] [--json]\n"
           "       netloupe --find PATTERN [--field F]... [-c | -l] [--json] PACKET...\n"
           "       netloupe --trash [--json] [FIELD=PATTERN...]\n"
           "       netloupe --trash --show ID | --export ID... | --purge DAYS\n"
           "       netloupe --restore ID... [--to PACKET] [--dry-run] [--force]\n"
           "       netloupe --help | --version\n"
           "\n"
           "Views the messages of a VBBS host's mail packets on a text terminal, and\n"
           "saves a packet without the messages marked deleted.\n"
           "\n"
           "  PACKET        the packet file to view: a Linux path, or a DOS path such as\n"
           "                C:\\VBBS\\NET\\P0000012.345; or ARCHIVE:ENTRY, a packet in a\n"
           "                node's zip archive, unpacked into the current directory to\n"
           "                view and put back with PKZIP after a save\n"
           "  NETWORKID=x   choose a node of host network x, then one of the packets\n"
           "                waiting for it\n"
           "  --list        one line per message on standard output, tab-separated:\n"
           "                number, subtype, from, to, title, date text, text length,\n"
           "                posting time (ISO 8601, UTC)\n"
           "  --json        with --list, --find, --check, --nodes or --trash: one JSON\n"
           "                array of the same\n"
           "  --show N      message N: its header lines and its text, in colour on a\n"
           "                terminal\n"
           "  --plain       with --show: no colours, also on a terminal\n"
           "  --hide-control  with --show: without the text's control lines (a line\n"
           "                that begins with byte 4 and a digit), as the viewer's K\n"
           "                hides them\n"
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
           "                --list line per message, and write nothing; with --restore:\n"
           "                what would go back where, and write nothing\n"
           "  --find PATTERN\n"
           "                the lines of each PACKET (a file, ARCHIVE:ENTRY or NETWORKID=x)\n"
           "                that PATTERN (as --delete-matching takes it) matches, one\n"
           "                tab-separated line each: the packet (for a network: node,\n"
           "                packet, archive), the message number, the field and the\n"
           "                line; never writes. Status: 0 a line matched, 1 none did, 2 a\n"
           "                packet could not be read (the others still searched)\n"
           "  --field F     with --find: search field F only (from, to, title or text;\n"
           "                may be given again); all four without it\n"
           "  -c            with --find: one line per packet with its count of lines\n"
           "  -l            with --find: only the packets with a matching line\n"
           "  --trash       the trashed messages, newest first, one tab-separated line\n"
           "                each: ID, when (UTC), who, how, where, from, to, title; the\n"
           "                arguments are filters, each of which must match: from=, to=,\n"
           "                title=, text= (as --delete-matching takes them), packet=,\n"
           "                node=\n"
           "  --trash --show ID  the trashed message ID as --show shows a message\n"
           "  --trash --export ID...  the records as a packet file on standard output\n"
           "                (never onto a terminal: > FILE)\n"
           "  --trash --purge DAYS  remove the messages deleted more than DAYS days ago\n"
           "  --restore ID...  put the trashed messages back at the end of the packet\n"
           "                each came from (zipped ones through the archivers), through\n"
           "                the same safe save; a packet changed meanwhile or an archive\n"
           "                that is gone is a failure with nothing written\n"
           "  --to PACKET   with --restore: at the end of PACKET instead (made when\n"
           "                missing)\n"
           "  --no-trash    with --delete, --delete-matching or a packet to view: keep\n"
           "                no copy of the deleted messages in the trash\n"
           "  --force       with --delete or --delete-matching: rewrite a damaged packet\n"
           "                too, its damaged records kept byte for byte; with --restore:\n"
           "                restore a damaged record, or into a damaged packet\n"
           "  --check       for each PACKET (a file, ARCHIVE:ENTRY or NETWORKID=x): node,\n"
           "                packet and archive entry, then \"ok\" and its message count,\n"
           "                or one line per defect: message (0 after the last record),\n"
           "                byte offset and what is wrong. Status 0 every packet sound,\n"
           "                1 one damaged or unreadable\n"
           "  --nodes NETWORKID=x\n"
           "                one line per node of the network: node, role, last contact\n"
           "                (YYYY-MM-DD) and days since, waiting packets, their bytes and\n"
           "                messages, the oldest waiting message's posting time (UTC) and\n"
           "                the damaged packets. Status 0\n"
           "  --stale DAYS  with --nodes: only the nodes with waiting mail and no contact,\n"
           "                or a last contact or oldest message more than DAYS days old;\n"
           "                status 1 when any is listed, 0 when none is\n"
           "  --networks    the host's networks, one line each: number, tab, name (from\n"
           "                NET.0; the bash completion offers them after NETWORKID=)\n"
           "  --help        show this text\n"
           "  --version     show the version\n"
           "  --            take every later argument as a packet path, even if it\n"
           "                starts with -\n"
           "\n"
           "Every argument is read first: an unknown option anywhere, a second request,\n"
           "an option that does not go with the request or a packet too many is refused\n"
           "with one line and status 255, and nothing is read or written.\n"
           "\n"
           "--list and --show write UTF-8 into a file or pipe, and on a terminal its\n"
           "locale's own character set, as the viewer shows it there (no byte of a\n"
           "packet acts on the terminal); they need no terminal and never write the\n"
           "packet; a packet they cannot read gives one line on standard error and\n"
           "status 1. A zip archive named as a packet is never read as one: \"PATH is\n"
           "a zip archive; name a packet in it as ARCHIVE:ENTRY\" (status 1 for every\n"
           "request, the fatal box and 255 in the viewer).\n"
           "A damaged packet (a record cut short by the end of the file, strings too\n"
           "long or without their ends, bytes after the last record) is still listed,\n"
           "named with its first defect on standard error, status 1 (--show: 1 only\n"
           "when message N is damaged); in --json a damaged record carries\n"
           "\"damage\":[{\"offset\":N,\"defect\":\"...\"}]. --delete and --delete-matching\n"
           "refuse a damaged packet unless --force is given.\n"
           "\n"
           "--delete and --delete-matching print a line per deleted message and one per\n"
           "packet with the counts (--json: one JSON array), and save as the viewer\n"
           "does; a zipped packet is unpacked into the current directory and put back\n"
           "with PKZIP. Status: 0 every packet handled (nothing matched: nothing\n"
           "written); 1 a packet could not be read or written (named on standard error,\n"
           "the others still handled, except after a packet whose changes stay in\n"
           "NETLOUPE.TMP: the run stops there), or these lines could not be written\n"
           "(the deletions are saved all the same); 2 a packet was changed by another\n"
           "program meanwhile and was not overwritten (1 wins over 2); 255 bad usage.\n"
           "\n"
           "Every save that drops messages first keeps them, byte for byte, in the trash\n"
           "(an SQLite file); when it cannot be written nothing is saved (status 1).\n"
           "Each such save writes one line to the system log (ident netloupe, user).\n"
           "--trash and --restore: status 0; 1 a record, packet or the trash could not\n"
           "be read or written, an ID is not in the trash, or a restore was refused (a\n"
           "damaged record or packet without --force, a packet or archive gone); 2 a\n"
           "packet was changed by another program meanwhile (1 wins over 2).\n"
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
           "  COLORTERM         truecolor or 24bit: the DOS colours as the VGA's own;\n"
           "                    without it, a terminal of 256 colours gets the nearest\n"
           "                    of its fixed colours (16-255), others their own 16\n"
           "  NETLOUPE_PALETTE  vga: the VGA's colours anyway; terminal: the terminal's\n"
           "                    own 16 colours\n"
           "  NO_COLOR          set and not empty: no colours, only bold, underline and\n"
           "                    reverse video (as on terminals without colours)\n"
           "  PATH              searched first for PKZIP.EXE and PKUNZIP.EXE\n"
           "  NETLOUPE_TRASH    the trash file (by default\n"
           "                    $XDG_DATA_HOME/netloupe/trash.db, else\n"
           "                    ~/.local/share/netloupe/trash.db); off: keep none\n"
           "  NETLOUPE_TRASH_DAYS  days a save keeps trashed messages (90; 0: always)\n"
           "  NETLOUPE_SYSLOG_SOCKET  a Unix datagram socket for the log lines instead\n"
           "                    of the system log (for tests)\n"
           "  NETLOUPE_MOUSE    0: the mouse stays the terminal's (no mouse reports)\n"
           "  NETLOUPE_WATCH    0: the node and packet lists show what was read when\n"
           "                    they opened; poll: they look at their folders once a\n"
           "                    second instead of watching them with inotify\n"
           "  TZ                the time zone of message ages and of the days since a\n"
           "                    node's last contact\n"
           "\n"
           "NETLOUPE.CFG (written by nlconf) is read from the host's home folder named in\n"
           "SYSPATHS.CFG, NET.0 and NET.x from its network folder. A packet is saved\n"
           "through NETLOUPE.TMP in the current directory. See netloupe(1).\n";
}

// Ends in a line break like the help text, so it can be written out as it is.
std::string version_text() { return std::string("netloupe ") + build_info::kVersion + "\n"; }

}  // namespace cli
