// The command-line inspector: `netloupe --list PACKET` and `netloupe --show N
// PACKET` write to standard output without a terminal, a VBBS or a host
// tree. The packet is opened read-only and never written.
#pragma once

#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "packet/network_table.h"

namespace app {

struct InspectorOutput {
    std::FILE* out = stdout;      // the listing or the message
    std::FILE* errors = stderr;   // the one line of a failure
    bool terminal = false;        // `out` is a terminal: --show colours the text
    int colours = 8;              // the terminal's colours
};

// The network names for the inspector: NET.0's when VBBS is set and its
// SYSPATHS.CFG and NET.0 can be read; otherwise every network by its number.
packet::NetworkTable inspector_networks();

// One line on the error output ("netloupe: TEXT"); returns `status`.
int report_failure(const InspectorOutput& output, const std::string& text, int status);
// The same for an output that cannot be written (status 255, errno's reason).
int report_cannot_write(const InspectorOutput& output);
// "can't write the output (REASON)", for an output that fails with `error`.
std::string cannot_write_text(int error);

// Runs a list or show request. Returns 0, 1 for a packet that cannot be read
// or has no such message, 255 when standard output cannot be written.
int run_inspector(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output);

}  // namespace app
