// Lists of message numbers as a user writes them, counting from 1: single
// numbers and ranges separated by commas, such as 3, 7-9 or 2,5,10-12. The
// command line's --delete and the viewer's mark menu read them alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace packet {

struct MessageRange {
    std::uint32_t first = 0;   // from 1
    std::uint32_t last = 0;    // first <= last
};

// A message number: decimal digits only, 0 to 4294967295 (0 is for the
// caller to refuse, with its own reason).
std::optional<std::uint32_t> read_message_number(std::string_view text);

// Why a text is no list of messages.
enum class MessageListFault {
    none,
    not_a_list,   // an empty item, a number that is not decimal digits or is above 4294967295
    zero,         // messages count from 1
    backwards,    // a range runs from the higher number
};

// The ranges of the list, in the order given (they may overlap); nothing,
// with `fault` set, for a text that is no such list.
std::optional<std::vector<MessageRange>> parse_message_list(std::string_view text, MessageListFault& fault);

// The highest number the ranges name.
std::uint32_t highest_message(const std::vector<MessageRange>& ranges);

}  // namespace packet
