// `/` in the node list: asks for a pattern, finds it in every waiting
// packet of the network with a line that counts the packets, and lists the
// hits; Enter on a hit opens its packet at its message with the match shown.
#pragma once

#include <string>

#include "host/network_settings.h"
#include "host/node_table.h"
#include "netpick/packet_chooser.h"

namespace netpick {

// Returns when the hit list is left with Esc (at once for Esc in the
// pattern box, or a find that found nothing: the box says so first).
// `remembered` is the pattern offered in the box, and becomes the one typed.
// A packet that changed on disk while it was open from a hit (a save) has
// its node's packets read again, and the network searched again, since the
// hits' message numbers may be out of date.
void run_network_find(host::NodeTable& table, const host::NetworkSettings& settings, std::string& remembered,
                      const OpenPacketAtFn& open_at);

}  // namespace netpick
