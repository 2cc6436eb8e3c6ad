// `netloupe --nodes NETWORKID=x` (and --json, --stale DAYS): every node of a
// network with its last contact and the mail waiting for it, for a script or
// a cron job. The figures are the node list's own (host/node_figures.h).
// Nothing is unpacked and nothing changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/inspector_output.h"
#include "packet/network_table.h"

namespace cli {

struct NodesRequest {
    std::string network;                   // the NETWORKID=x argument
    bool json = false;
    std::optional<std::int32_t> stale_days;   // --stale DAYS
    std::int32_t today = 0;                // day_number of the local date, full year
    std::int64_t now = 0;                  // seconds since 1970
};

// One tab-separated line per node in NET.x's order (a node named twice
// once): node, role, last contact (YYYY-MM-DD, empty without a STATUS.NET
// record), days since (empty likewise), waiting packets, their bytes, their
// messages, the posting time of the oldest waiting message (ISO 8601 UTC,
// empty when none waits) and the damaged packets; with `json` one array of
// {node, role, last_contact, days, packets, bytes, messages, oldest,
// damaged}, null for what is empty. Damaged and unreadable packets are named
// on the error output. With `stale_days`, only the nodes with waiting mail
// and no contact record, or a last contact or oldest waiting message more
// than that many days old.
//
// Returns 0; with `stale_days` 1 when any node is listed; 1 when a packet or
// the network's files could not be read; 255 for a network the host does
// not have or an output that cannot be written. Damage alone never changes
// the status.
int run_nodes(const NodesRequest& request, const packet::NetworkTable& networks, const InspectorOutput& output);

}  // namespace cli
