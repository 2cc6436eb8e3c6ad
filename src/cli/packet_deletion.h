// Scripted deletion: `netloupe --delete LIST PACKET` and `netloupe
// --delete-matching FIELD=PATTERN PACKET...` take messages out of packets
// without a terminal, through the viewer's own save (the copy complete and
// synced before it takes the packet's place in one rename; a packet another
// program changed meanwhile never overwritten). A zipped packet is unpacked
// into the current directory, saved and put back with the archivers as
// network mode does it. With --dry-run nothing is written at all.
#pragma once

#include <functional>
#include <string>

#include "cli/command_line.h"
#include "cli/inspector_output.h"
#include "packet/network_table.h"

namespace cli {

// The exit statuses of a deletion.
inline constexpr int kDeletionDone = 0;
inline constexpr int kDeletionFailed = 1;        // a packet could not be read or written
inline constexpr int kDeletionChanged = 2;       // a packet was changed by another program meanwhile
inline constexpr int kDeletionBadUsage = 255;

struct DeletionHooks {
    // Called just before a packet is saved, with the file about to be
    // replaced (the packet, or the unpacked copy of a zipped one): tests
    // change it there as another program would.
    std::function<void(const std::string& file)> before_save;
};

// Runs a delete_messages request over its packets. Every packet is handled
// even when one fails; the status is 1 when any could not be read or written,
// else 2 when any was changed by another program, else 0; 255 for a pattern
// PCRE2 refuses or a network the host does not have (before anything is
// read), or an output that cannot be written.
int run_deletion(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output,
                 const DeletionHooks& hooks = {});

}  // namespace cli
