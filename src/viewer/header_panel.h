// The block of lines at the top of the viewer screen that describes the
// message shown, and the More marker on its third row.
#pragma once

#include <cstdint>
#include <string>

#include "packet/message_record.h"
#include "packet/open_packet.h"
#include "viewer/viewer_context.h"
#include "viewer/viewer_state.h"

namespace viewer {

// Prints the panel at the visible cursor (the viewer puts it at the top left)
// and leaves the cursor at column 0 of the row under the last panel line.
// It shows the record the viewer holds in `state` (message state.current of
// `packet`), with names and ages from `context`.
void draw_header_panel(const packet::OpenPacket& packet, const ViewerContext& context, const ViewerState& state);

// Shows "More" at the end of row 2 while text lies below the text area, and
// clears it otherwise; the visible cursor does not move.
void set_more_marker(int top, int visible, int lines);

}  // namespace viewer
