// The viewer: one message at a time, its header panel and text, and the keys
// that page, scroll and mark messages.
#pragma once

#include <cstdint>
#include <string>

#include "packet/open_packet.h"
#include "viewer/viewer_context.h"

namespace viewer {

// Where a viewer starts other than at the first message: at `message`, with
// the first match of `pattern` from row `row` of its text on (else the
// first in the text) shown as the find shows it; `pattern` becomes the
// find's remembered one, so that `n` goes on from there.
struct ViewerStart {
    std::uint32_t message = 0;
    std::string pattern;   // code page 437; empty: no match shown
    std::size_t row = 0;
};

// Runs until Esc. The deleted marks of packet.index and packet.changed carry
// the user's changes back to the caller.
void view_messages(packet::OpenPacket& packet, ViewerContext& context, const ViewerStart& start = {});

}  // namespace viewer
