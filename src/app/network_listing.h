// `netloupe --list NETWORKID=x` (and --json): every message of every packet
// waiting for any node of the network, loose or zipped, each line led by the
// node, the packet and, for a zipped one, the node's archive. Zipped packets
// are read from the archive in memory: nothing is unpacked, nothing changed.
#pragma once

#include "app/command_line.h"
#include "app/inspector_output.h"
#include "packet/network_table.h"

namespace app {

// 0 when every packet was read, 1 when any could not be (each named on one
// line of the error output, the listing going on), 255 for a network the
// host does not have or an output that cannot be written.
int list_network(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output);

}  // namespace app
