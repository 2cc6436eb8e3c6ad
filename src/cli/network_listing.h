// `netloupe --list NETWORKID=x` (and --json): every message of every packet
// waiting for any node of the network, loose or zipped, each line led by the
// node, the packet and, for a zipped one, the node's archive. Zipped packets
// are read from the archive in memory: nothing is unpacked, nothing changed.
#pragma once

#include <functional>
#include <string>

#include "cli/command_line.h"
#include "cli/inspected_packet.h"
#include "cli/inspector_output.h"
#include "cli/listing_writer.h"
#include "packet/network_table.h"

namespace cli {

// A packet waiting for a node: where it is read, and the columns that lead
// its lines.
struct WaitingPacket {
    PacketSource source;
    PacketColumns columns;
};

// What became of a packet visited: read, failed (the status is 1 then), or
// failed so that no further packet may be visited.
enum class Visited { read, failed, stop };

// Calls `visit` for every packet waiting for any node of network
// NETWORKID=x, loose and zipped, in the order of NET.x and of each node's
// packet list (a node NET.x names twice once). Returns 0, 1 when the
// network's files or a node's archive could not be read (named on the error
// output; the packets found are still visited), or 255 for a network the
// host does not have. `visit` says what became of its packet; after `stop`
// no further packet is visited (1 then too).
int visit_waiting_packets(const std::string& argument, const packet::NetworkTable& networks,
                          const InspectorOutput& output, const std::function<Visited(const WaitingPacket&)>& visit);

// 0 when every packet was read, 1 when any could not be (each named on one
// line of the error output, the listing going on), 255 for a network the
// host does not have or an output that cannot be written.
int list_network(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output);

}  // namespace cli
