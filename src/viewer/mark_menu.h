// The mark menu (M in the viewer and the lister): mark every message, none,
// the inverse, the messages of a list of numbers (7-9, 2,5,10-12), or every
// message whose text the find's pattern matches.
#pragma once

#include <string>

#include "packet/open_packet.h"
#include "viewer/message_marks.h"
#include "viewer/viewer_context.h"

namespace viewer {

// Runs the menu and changes `marks` as chosen. Returns a text for the
// status line when the choice changed nothing (a bad list, no match, a
// stopped find); empty otherwise.
std::string run_mark_menu(packet::OpenPacket& packet, ViewerContext& context, MessageMarks& marks);

// The marks a list of numbers (as --delete reads one) adds; the text for the
// status line when the list is none or names a message the packet does not
// hold, nothing changing then.
std::string mark_message_list(std::string_view list, MessageMarks& marks);

}  // namespace viewer
