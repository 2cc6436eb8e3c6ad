// One packet's session: open and scan it, run the viewer, ask whether to save
// the changes, save, and put a packet that came out of an archive back.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "packet/open_packet.h"

namespace app {

// What the session runs between the scan and the save question. The run
// sequence hands the real viewer; tests hand a stand-in that marks messages
// as a user would.
using PacketViewer = std::function<void(packet::OpenPacket&)>;

// `path` is a DOS path. Ends the program through fatal_error on the failures
// a packet cannot be worked on after.
void run_packet_session(const std::string& path, const std::optional<packet::ZipOrigin>& zip,
                        const PacketViewer& viewer);

}  // namespace app
