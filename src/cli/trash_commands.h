// Looking into the trash from the command line: `netloupe --trash` lists the
// trashed messages (newest first, filtered as --delete-matching chooses, plus
// packet= and node=), `--trash --show ID` shows one as --show shows a
// message, `--trash --export ID...` writes records as a packet file, and
// `--trash --purge DAYS` removes the old ones. Putting messages back is
// run_restore's (cli/trash_restore.h).
#pragma once

#include "cli/command_line.h"
#include "cli/inspector_output.h"
#include "packet/network_table.h"

namespace cli {

// The exit statuses of the trash's requests, as the rest of the command line's.
inline constexpr int kTrashDone = 0;
inline constexpr int kTrashFailed = 1;      // a record, a packet or the trash could not be read or written
inline constexpr int kTrashChanged = 2;     // a packet was changed by another program meanwhile
inline constexpr int kTrashBadUsage = 255;

// Runs a trash_list, trash_show, trash_export or trash_purge request; the
// time `now` (seconds since 1970) is what --purge counts days back from.
int run_trash(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output,
              std::int64_t now);

}  // namespace cli
