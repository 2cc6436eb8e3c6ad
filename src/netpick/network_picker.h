// Network mode: pick a node of a host network and one of its waiting packets.
#pragma once

#include <cstdint>

namespace netpick {

// Runs the node chooser of network `network`; returns when the user leaves it.
void run_network_picker(std::int32_t network);

}  // namespace netpick
