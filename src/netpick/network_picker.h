// Network mode: pick a node of a host network and one of its waiting packets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "netpick/packet_chooser.h"
#include "platform/files/folder_watch.h"

namespace netpick {

// The bars of the node and packet choosers, remembered for the whole run.
struct PickerMemory {
    std::int16_t last_node = 0;
    std::int16_t last_packet = 0;
    std::string find_pattern;   // the network find's, offered again at the next `/`
};

struct NetworkContext {
    std::string net_dir;          // the host's network directory (NET.x lives there)
    std::int32_t today = 0;       // day_number of the local date at start-up, full year
    // Whether the lists follow the packet folder and NET.x while they are
    // shown (NETLOUPE_WATCH at start-up); off, they show what was read.
    platform::WatchMode watch = platform::WatchMode::off;
};

// Runs the node chooser of network `network`; returns when the user leaves it.
// A packet opened from the network find's hit list goes through `open_at`
// (without one, through `open_packet`, at its first message).
void run_network_picker(std::int16_t network, const NetworkContext& context, PickerMemory& memory,
                        const OpenPacketFn& open_packet, const OpenPacketAtFn& open_at = nullptr);

}  // namespace netpick
