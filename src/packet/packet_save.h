// Saving an open packet without the messages marked deleted.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "packet/failure.h"
#include "packet/open_packet.h"
#include "packet/packet_identity.h"
#include "packet/progress.h"

namespace packet {

// The name of the new packet while it is written, in the current directory.
constexpr char kPacketCopyName[] = "NETLOUPE.TMP";

// What a save is refused with when another program changed the packet (or,
// for a zipped one, its archive), named `path`, since it was opened: nothing
// was replaced.
Failure changed_by_another_program(const std::string& path);

// Writes every record not marked deleted into NETLOUPE.TMP, byte for byte, and
// syncs it; the file gets the name only when it is complete. Throws
// packet::Failure when the copy cannot be made (nothing is left of it; the
// packet is untouched). Another program saving from the same directory is
// waited for.
void write_packet_copy(OpenPacket& packet, ProgressReport& progress);

// What a save calls once the new packet is complete and synced, with its
// identity, just before it takes the packet's place (when nothing is left
// that could refuse it but the rename itself): the dropped messages go into
// the trash there. A packet::Failure it throws ends the save with the packet
// untouched and the copy removed.
using BeforeReplace = std::function<void(const PacketIdentity& new_packet)>;

// Writes the copy and puts it in the packet's place in one rename; the packet
// file is closed afterwards. Throws packet::Failure, the packet untouched,
// when another program changed the packet since it was opened or the packet
// may not be replaced. Another program saving from the same directory, or
// replacing a file in the packet's directory (the same packet opened from
// another directory), is waited for; when it replaced this packet meanwhile,
// that is a change by another program. `appended` (whole records) goes after
// the kept records: messages put back from the trash.
void save_packet(OpenPacket& packet, ProgressReport& progress, const BeforeReplace& before_replace = {},
                 std::string_view appended = {});

}  // namespace packet
