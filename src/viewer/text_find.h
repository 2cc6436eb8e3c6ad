// Finding a pattern in the message texts of a packet, forward or backward
// from a place in the message shown, through the following or earlier
// messages. Each text is matched as the reader would see it rendered
// (text/text_rows.h); most texts are worked out without rendering them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "packet/open_packet.h"
#include "text/control_lines.h"
#include "text/text_pattern.h"
#include "text/text_rows.h"
#include "viewer/viewer_context.h"

namespace viewer {

struct FindHit {
    std::uint32_t message = 0;
    text::RowMatch match;
};

struct FindOutcome {
    enum class Kind { found, not_found, stopped, failed };
    Kind kind = Kind::not_found;
    FindHit hit;            // for found
    std::string failure;    // for failed: why the matcher gave up
};

// Where a find starts, in the message shown: forward, the first place a match
// may start; backward, a match must start before it.
struct FindStart {
    std::uint32_t message = 0;
    std::size_t row = 0;
    int column = 0;
};

// Asked every so often, always on the calling thread, whether to give up
// (Esc): between messages, and alone also from inside a match that
// backtracks long (while threads share the find, they see a stop inside
// their matches through a flag the calling thread sets).
using StopCheck = std::function<bool()>;

// The texts are laid out as `buffer` (the viewer's ScreenBuffer, rows of
// `columns` cells) lays them out, with or without their control lines as
// `control` says; `shown` holds the rows of the message shown.
// A long stretch of the packet is shared out among threads, one per
// processor (at most eight); the earliest match in the find's direction wins
// all the same.
// The packet's read position is left as it was.
FindOutcome find_forward(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns, text::ControlLines control,
                         const text::TextPattern& pattern, const text::TextRows& shown, FindStart start, const StopCheck& stop);
FindOutcome find_backward(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns, text::ControlLines control,
                          const text::TextPattern& pattern, const text::TextRows& shown, FindStart start, const StopCheck& stop);

// Every message whose text holds a match, in packet order, looked for as
// find_forward looks (the whole packet, from the first message): for marking
// them. `kind` is found when there is at least one, not_found, stopped (Esc)
// or failed (`failure` says why); what was found before a stop or failure is
// kept in `messages`.
struct MatchingMessages {
    FindOutcome::Kind kind = FindOutcome::Kind::not_found;
    std::vector<std::uint32_t> messages;
    std::string failure;
};
MatchingMessages find_all_messages(packet::OpenPacket& packet, const ScreenBuffer& buffer, int columns,
                                   text::ControlLines control, const text::TextPattern& pattern,
                                   const StopCheck& stop);

}  // namespace viewer
