// The command-line inspector: `netloupe --list PACKET` and `netloupe --show N
// PACKET` write to standard output without a terminal, a VBBS or a host
// tree. The packet is opened read-only and never written.
#pragma once

#include "cli/command_line.h"
#include "cli/inspector_output.h"
#include "packet/network_table.h"

namespace cli {

// The network names for the inspector: NET.0's when VBBS is set and its
// SYSPATHS.CFG and NET.0 can be read; otherwise every network by its number.
packet::NetworkTable inspector_networks();

// Runs a list or show request. Returns 0, 1 for a packet that cannot be read
// or has no such message, 255 when standard output cannot be written.
int run_inspector(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output);

}  // namespace cli
