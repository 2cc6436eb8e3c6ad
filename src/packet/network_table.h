// The names of the host's networks, by the network numbers that message
// records carry (from_net, to_net). Read from NET.0 at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace packet {

struct NetworkTable {
    // Slot 0 is "DIRECTmail" (network 0); slot n the name of network n.
    std::vector<std::string> names;

    std::int32_t network_count() const { return names.empty() ? 0 : static_cast<std::int32_t>(names.size()) - 1; }
    // The name of `network`, or an empty text outside the table.
    const char* name_of(std::int32_t network) const {
        // An empty table has no slot 0 either.
        return network >= 0 && static_cast<std::size_t>(network) < names.size()
                   ? names[static_cast<std::size_t>(network)].c_str()
                   : "";
    }
};

}  // namespace packet
