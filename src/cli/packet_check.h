// `netloupe --check PACKET...`: whether packets are sound, and every defect
// of those that are not. Each PACKET is a file, ARCHIVE:ENTRY, or NETWORKID=x
// for every packet waiting in that network (zipped ones read from their
// archive in memory). Nothing is written to any packet.
#pragma once

#include <string>
#include <vector>

#include "cli/inspector_output.h"
#include "packet/network_table.h"

namespace cli {

// Tab-separated lines led by node, packet and archive (empty where they do
// not apply, as for a packet named by its path): "ok" and the message count
// for a sound packet, else one line per defect with its message (0 after the
// last record), byte offset and words. With `json`, one array of {node,
// packet, archive, messages, damage: [{message, offset, defect}]}. Returns 0
// when every packet is sound, 1 when any is damaged or cannot be read (named
// on the error output), 255 for a network the host does not have or an
// output that cannot be written.
int run_check(const std::vector<std::string>& packets, bool json, const packet::NetworkTable& networks,
              const InspectorOutput& output);

}  // namespace cli
