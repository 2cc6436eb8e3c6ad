// What the viewer knows about the message it shows; the commands of its key
// loop read and change it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packet/message_record.h"
#include "viewer/message_marks.h"
#include "viewer/text_find.h"

namespace viewer {

struct ViewerState {
    std::uint32_t current = 0;   // index of the message shown (shown as current + 1)
    bool reload = true;          // re-read and re-render the text on the next redraw
    bool redraw = false;         // leave the key loop and redraw the screen
    bool relayout = false;       // lay the text read out again on the next redraw
    bool quit = false;           // leave the viewer after the key loop
    packet::MessageHeader header;
    packet::DistributionList distribution;
    packet::AddressBlock address;
    std::string attached_name;       // the header's file name, trimmed and upper-cased
    std::vector<std::uint8_t> text;  // the raw text of the message shown, as far as the packet holds it
    // The text as it is laid out: the raw text, or without its control lines
    // while they are hidden. Rows, the line count and the find follow it.
    std::vector<std::uint8_t> laid_out;
    int lines = 0;      // rendered lines
    int top = 0;        // first rendered line shown in the text area
    int visible = 0;    // rows of the text area
    int area_row = 0;   // screen row where the text area starts
    std::optional<FindHit> found;  // the last match a find went to
    bool show_found = false;       // scroll to it and show it reversed after the next redraw
    // After a resize: where in the text the first line shown began, to show
    // that line at the top again once the text is laid out at the new width;
    // and an Esc pressed while the terminal was too small, to act on then.
    std::optional<std::size_t> keep_at_top;
    bool esc_after_layout = false;
    MessageMarks marks;   // one per message of the packet
    // What a command tells on the status line once the screen is drawn again.
    std::optional<std::string> status_after_redraw;   // one per message of the packet
};

}  // namespace viewer
