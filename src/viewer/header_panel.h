// The block of lines at the top of the viewer screen that describes the
// message shown, and the More marker on its third row.
#pragma once

#include <cstdint>
#include <string>

#include "packet/message_record.h"

namespace viewer {

// Prints the panel at the visible cursor (the viewer puts it at the top left)
// and leaves the cursor at column 0 of the row under the last panel line.
// `message` is the 0-based index of the message shown.
void draw_header_panel(std::uint32_t message, const packet::MessageHeader& header,
                       const packet::DistributionList& distribution, const packet::AddressBlock& address,
                       const std::string& attached_name, int lines);

// Shows "More" at the end of row 2 while text lies below the text area, and
// clears it otherwise; the visible cursor does not move.
void set_more_marker(int top, int visible, int lines);

}  // namespace viewer
