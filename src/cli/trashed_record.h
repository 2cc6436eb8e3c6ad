// A message of the trash as the command line works on it: the trash opened
// for reading or restoring, and a kept record read back as a packet of one
// message, so that it is shown, matched and checked for damage as any
// packet's message is.
#pragma once

#include <memory>
#include <string>

#include "packet/open_packet.h"
#include "packet/packet_scan.h"
#include "trash/trash_store.h"

namespace cli {

// The trash as the environment names it, its pending saves settled; null
// when there is no file yet (nothing was ever trashed). Throws
// packet::Failure (status 1) when none can be named (NETLOUPE_TRASH=off
// included) or it cannot be opened.
std::unique_ptr<trash::TrashStore> open_trash_for_commands();

// Opens `record` (one message's bytes) as the packet `packet`, scanned:
// its index, its damage. The name is how messages call it. False, with
// `problem` set, when there is no room.
bool open_trashed_record(packet::OpenPacket& packet, const std::string& record, const std::string& name,
                         std::string& problem, packet::RecordObserver* observer = nullptr);

// Whether the record read back as exactly one sound message.
bool record_is_sound(const std::string& record);

// "trash message 12": how a kept record is named.
std::string trashed_name(std::int64_t id);

}  // namespace cli
