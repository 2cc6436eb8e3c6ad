// Network mode: pick a node of a host network and one of its waiting packets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "packet/open_packet.h"

namespace netpick {

// The bars of the node and packet choosers, remembered for the whole run.
struct PickerMemory {
    std::int16_t last_node = 0;
    std::int16_t last_packet = 0;
};

// Opens one packet (a DOS path) through the packet session; `zip` is set for
// a packet unpacked from a node's archive. Returns when the session ends.
using OpenPacketFn = std::function<void(const std::string& path, const std::optional<packet::ZipOrigin>& zip)>;

struct NetworkContext {
    std::string net_dir;          // the host's network directory (NET.x lives there)
    std::int32_t today = 0;       // day_number of the local date at start-up, full year
};

// Runs the node chooser of network `network`; returns when the user leaves it.
void run_network_picker(std::int16_t network, const NetworkContext& context, PickerMemory& memory,
                        const OpenPacketFn& open_packet);

}  // namespace netpick
