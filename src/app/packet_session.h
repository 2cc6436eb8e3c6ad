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

// How the run's saves use the trash, and what they put into it.
struct SessionTrash {
    bool wanted = true;        // false with --no-trash
    std::string network;       // network mode's network, for the trash's rows
    std::size_t trashed = 0;   // messages this run's saves put into the trash
};

// `path` is a DOS path. Returns the failure when the packet cannot be opened,
// is empty or holds no whole record (nothing was changed then, and a copy
// unpacked from an archive is removed). A failure after that (the save, the
// archive's update) is thrown as packet::Failure: what was saved may then be
// only in NETLOUPE.TMP or the unpacked copy, which are left for the user.
// The messages a save drops go into the trash first; when it cannot be
// written, an error box says why and the viewer runs again with the marks as
// they were (nothing was replaced), so that Esc asks again.
std::optional<packet::Failure> run_packet_session(const std::string& path,
                                                  const std::optional<packet::ZipOrigin>& zip,
                                                  const PacketViewer& viewer, SessionTrash& trash);
std::optional<packet::Failure> run_packet_session(const std::string& path,
                                                  const std::optional<packet::ZipOrigin>& zip,
                                                  const PacketViewer& viewer);

}  // namespace app
