// The viewer: one message at a time, its header panel and text, and the keys
// that page, scroll and mark messages.
#pragma once

#include "packet/open_packet.h"
#include "viewer/viewer_context.h"

namespace viewer {

// Runs until Esc. The deleted marks of packet.index and packet.changed carry
// the user's changes back to the caller.
void view_messages(packet::OpenPacket& packet, ViewerContext& context);

}  // namespace viewer
