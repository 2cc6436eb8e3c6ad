// The scan of a packet into its message index.
#pragma once

#include "packet/open_packet.h"
#include "packet/progress.h"

namespace packet {

// Reads `packet` from start to end into packet.index (replacing what it held);
// packet.length must be the file's length. Reports the share of the file read.
void scan_packet(OpenPacket& packet, ProgressReport& progress);

}  // namespace packet
