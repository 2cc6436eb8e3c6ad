// The message lister: every message of the packet as one row of a wide,
// sideways-scrolling list, to pick a message or toggle deleted marks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packet/message_index.h"
#include "packet/message_record.h"
#include "packet/open_packet.h"
#include "viewer/lister_order.h"
#include "viewer/message_marks.h"
#include "viewer/viewer_context.h"

namespace viewer {

// The summaries of all messages must fit in a block below 65535 bytes.
constexpr std::uint32_t kListerRecordBytes = 168;
constexpr std::uint32_t kListerBlockLimit = 65535;
// How far one sideways step moves the rows.
constexpr int kListerShiftStep = 10;

// What the rows show: a summary per message and the order of the rows.
struct ListerRows {
    std::vector<packet::ListerRecord> summaries;   // [i]: message i
    std::vector<std::int32_t> posted;              // [i]: message i's posting time
    std::vector<std::uint32_t> order;              // row r shows message order[r]
    ListerOrder sorted_by = ListerOrder::packet;
};

// The header over the columns, and the row of message `message` (both 177
// characters while the number fits in 4 columns and the subtype in 5). In
// another order than the packet's, the header marks the column the rows are
// sorted by with a ▼ in the blank before its title. The row's flag cell is
// "*" for a message marked deleted, "!" for a damaged one that is not, else
// a blank.
std::string lister_header_text(ListerOrder sorted_by = ListerOrder::packet);
std::string lister_row_text(const ListerRows& rows, const packet::MessageIndex& index,
                            const packet::PacketDamage& damage, std::uint32_t message,
                            const MessageMarks* marks = nullptr);

// The row's flag cell: "*" for a message marked deleted, "!" for a damaged
// one, "+" for one marked (neither deleted nor damaged), else a blank.
char lister_flag(bool deleted, bool damaged, bool marked);

// The list chooser's row callback: the header for item -1, row `item`
// otherwise, from character shift x 10 on, cut or filled to `width`.
void draw_lister_row(const ListerRows& rows, const packet::MessageIndex& index, const packet::PacketDamage& damage,
                     std::int16_t column,
                     std::int16_t row, std::int16_t width, std::int16_t item, std::uint8_t attribute,
                     std::int16_t shift, const MessageMarks* marks = nullptr);

// The list chooser's action callback: action 1 (Del) flips the deleted mark
// of the message on row `item` and marks the packet changed.
void lister_key_action(const ListerRows& rows, packet::OpenPacket& packet, std::int16_t item, std::int16_t action);

// Runs the lister over the whole screen; `current` becomes the message
// picked with Enter and stays after Esc or when the packet has too many
// messages for the lister. `o` (or `O`) shows the rows in the next order,
// the same message staying under the bar; each lister starts in packet order.
// With `marks`: Space marks or unmarks the message under the bar and moves
// the bar on, M opens the mark menu, and while any mark is set Del and X act
// on the marked messages (viewer/marked_commands.h).
void message_lister(packet::OpenPacket& packet, ViewerContext& context, std::uint32_t& current,
                    MessageMarks* marks = nullptr);

}  // namespace viewer
