// What Del and X do while messages are marked: they act on every marked
// message at once instead of the one shown.
#pragma once

#include "packet/network_table.h"
#include "packet/open_packet.h"
#include "viewer/extract.h"
#include "viewer/message_marks.h"

namespace viewer {

// "Delete the N marked messages? [y/N]": Y marks every marked message
// deleted, marks the packet changed and clears the marks (true); N, Esc and
// Enter change nothing (false); other keys are ignored.
bool delete_marked(packet::OpenPacket& packet, MessageMarks& marks);

// Every marked message's extract (its header lines and text, as X writes one),
// in packet order, one after the other into the one file the user names.
ExtractOutcome extract_marked(packet::OpenPacket& packet, const MessageMarks& marks,
                              const packet::NetworkTable& networks);

// The bytes extract_marked writes.
std::string marked_extract_bytes(packet::OpenPacket& packet, const MessageMarks& marks,
                                 const packet::NetworkTable& networks);

}  // namespace viewer
