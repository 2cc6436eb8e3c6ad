// The orders the message lister can show its rows in, cycled with `o`:
// packet order, date (the header's posting time), From, To and Title (without
// regard to ASCII case); messages that compare equal keep their packet order.
#pragma once

#include <cstdint>
#include <vector>

#include "packet/message_record.h"

namespace viewer {

enum class ListerOrder { packet, date, from, to, title };

// The order after `order`; after Title comes packet order again.
ListerOrder next_lister_order(ListerOrder order);

// "Packet", "Date", "From", "To", "Title": for the status line.
const char* lister_order_name(ListerOrder order);

// The message numbers (0-based) row by row in `order`. `posted` holds each
// message's posting time.
std::vector<std::uint32_t> lister_order_of(const std::vector<packet::ListerRecord>& summaries,
                                           const std::vector<std::int32_t>& posted, ListerOrder order);

}  // namespace viewer
