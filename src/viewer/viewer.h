// The viewer: one message at a time, its header panel and text, and the keys
// that page, scroll and mark messages.
#pragma once

#include "packet/open_packet.h"
#include "viewer/viewer_context.h"

namespace viewer {

// Runs until Esc. The deleted marks of packet.index and packet.changed carry
// the user's changes back to the caller.
void view_messages(packet::OpenPacket& packet, ViewerContext& context);

// Writes `text` on the status line (the last screen row) with the free memory
// and the buffer size; the visible cursor does not move.
void show_status(const ViewerContext& context, const char* text);

// The help box; the screen under it comes back after a key.
void show_help();

}  // namespace viewer
