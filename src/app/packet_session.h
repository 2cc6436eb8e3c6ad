// One packet's session: open and scan it, run the viewer, ask whether to save
// the changes, save, and put a packet that came out of an archive back.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "packet/failure.h"
#include "packet/open_packet.h"

namespace app {

// What the session runs between the scan and the save question. The run
// sequence hands the real viewer; tests hand a stand-in that marks messages
// as a user would.
using PacketViewer = std::function<void(packet::OpenPacket&)>;

// `path` is a DOS path. Returns the failure when the packet cannot be opened,
// is empty or holds no whole record (nothing was changed then, and a copy
// unpacked from an archive is removed). A failure after that (the save, the
// archive's update) is thrown as packet::Failure: what was saved may then be
// only in NETLOUPE.TMP or the unpacked copy, which are left for the user.
std::optional<packet::Failure> run_packet_session(const std::string& path,
                                                  const std::optional<packet::ZipOrigin>& zip,
                                                  const PacketViewer& viewer);

}  // namespace app
