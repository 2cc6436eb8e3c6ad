// The command line: the one place that looks at argv for options, before
// the terminal is taken, so that --help and --version work without one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/deletion_list.h"
#include "search/packet_search.h"

namespace cli {

// What a --delete-matching or --find pattern is matched against.
using MatchField = search::Field;

// The field's name as --delete-matching takes it: "from", "to", "title", "text".
std::string_view match_field_name(MatchField field);

struct FieldPattern {
    MatchField field = MatchField::title;
    std::string pattern;   // in code page 437, as the viewer's find takes it
    std::string given;     // FIELD=PATTERN as the command line gave it, for the trash and the log
};

// A --trash filter on where a message was: packet= (the packet as it was
// named, ARCHIVE:ENTRY for a zipped one) or node=.
struct PlacePattern {
    bool node = false;
    std::string pattern;   // in code page 437, as the viewer's find takes it
    std::string given;
};

enum class Request {
    view,            // the run sequence on the terminal, with `argument`
    help,            // help_text() on standard output, status 0
    version,         // version_text() on standard output, status 0
    networks,        // the host's networks, "N\tNAME" a line (print_networks)
    list,            // one line (or, with --json, one JSON object) per message of the packet `argument`
    show,            // message `message` of the packet `argument`, header lines and text
    delete_messages, // the messages `delete_list` names, or those `patterns` match, taken out of `packets`
    check,           // whether each of `packets` is sound, and every defect (run_check)
    nodes,           // every node of the network `argument` and its waiting mail (run_nodes)
    find,            // the lines of `packets` that `find_pattern` matches in `find_fields`; never writes
    trash_list,      // the trash's messages that every one of `patterns` and `place_patterns` matches (run_trash)
    trash_show,      // the trashed message `trash_id`, as --show shows a message
    trash_export,    // the trashed messages `trash_ids` as a packet file on standard output
    trash_purge,     // the trash's messages deleted more than `purge_days` days ago removed
    restore,         // the trashed messages `trash_ids` put back (run_restore), into `restore_to` when given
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
    bool hide_control = false;    // --hide-control: the message without its control lines
    std::uint32_t message = 0;    // the N of --show N, from 1
    // Every argument that is not an option, in order: the packets of
    // --delete-matching.
    std::vector<std::string> packets;
    std::optional<std::vector<MessageRange>> delete_list;   // --delete LIST
    std::vector<FieldPattern> patterns;                      // each --delete-matching FIELD=PATTERN
    bool dry_run = false;         // --dry-run: say what would go, change nothing
    std::string find_pattern;             // --find PATTERN, in code page 437
    std::vector<MatchField> find_fields;  // each --field F; none: all four
    bool count_only = false;      // -c: one line per packet with its count
    bool files_only = false;      // -l: the packets with a match
    std::string delete_list_text; // the LIST of --delete as given, for the trash and the log
    bool no_trash = false;        // --no-trash: deleted messages are not kept in the trash
    std::optional<std::int32_t> stale_days;   // --stale DAYS: only the nodes whose mail waits that long
    bool force = false;           // --force: a damaged packet is rewritten too, its damaged records kept as they are
    // --trash: the arguments are filters (from=, to=, title=, text= into
    // `patterns`; packet= and node= here), not packets.
    std::vector<PlacePattern> place_patterns;
    std::int64_t trash_id = 0;               // --trash --show ID
    std::vector<std::int64_t> trash_ids;     // the IDs of --restore and --trash --export
    std::optional<std::int32_t> purge_days;  // --trash --purge DAYS
    std::optional<std::string> restore_to;   // --to PACKET
};

// Arguments that start with "-" (other than a lone "-") are options, up to a
// lone "--", after which every argument is taken as it stands. Every argument
// is read before anything is decided: one option makes the request (only
// --delete-matching may be given again), the modifiers (--json, --plain,
// --hide-control, --dry-run) go with the requests they name, and each request takes as many
// packets as it says (--delete-matching any, NETWORKID=x where it reads a
// network). An unknown option anywhere gives unknown_option; any other fault
// gives bad_usage with the first one in `problem`. A sub-request (--show,
// --export, --purge after or before --trash) stands for its parent and
// makes the request; the same names without --trash are their own. Without a request the
// first argument is the packet path or NETWORKID=x and later ones are not
// used, as the full-screen program always took them.
CommandLine read_command_line(int argc, const char* const* argv);

// The usage and the environment the program reads, for --help.
std::string help_text();

// "netloupe 2.0\n", the version from the build.
std::string version_text();

}  // namespace cli
