// The program's entry: the command line, start-up, one mode, and the exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "packet/open_packet.h"
#include "packet/network_table.h"

namespace app {

struct RunEnd {
    int status = 0;   // 0 after a normal end, 255 after the usage text and after every fatal error
    // One line for standard error once the terminal is handed back, empty
    // when there is none: how to point the program at a host it did not find,
    // or the damaged packet that was open.
    std::string after_screen;
};

// What the command line sets for the full-screen program besides its argument.
struct RunOptions {
    bool no_trash = false;   // --no-trash: saves keep no deleted message
};

// Runs the program on the console already set (platform::set_console).
RunEnd run_netloupe(int argc, const char* const* argv, const RunOptions& options = {});

// The line after the screen when the run's saves put `trashed` messages into
// the trash: how many, and the command that lists them.
std::string trashed_line(std::size_t trashed);

// The line after the screen when a damaged packet was open: "netloupe: PATH
// is damaged: message N at byte B: DEFECT (K defects)".
std::string damaged_packet_line(const packet::OpenPacket& packet);

// The usage text the screen shows without an argument, as lines for a file
// or pipe (line feeds alone).
std::string usage_lines();

// The line after the screen for a NETWORKID= argument naming no network of
// the host: the argument as given and the networks the host has.
std::string bad_network_line(const char* argument, const packet::NetworkTable& networks);

// The cells of the screen buffer the viewer renders messages into:
// `buffer_lines` rows as wide as the console, computed in full (not bound to
// 16 bits).
std::size_t screen_buffer_cells(std::int16_t buffer_lines);

}  // namespace app
