// The message numbers of `netloupe --delete LIST`: numbers and ranges as the
// viewer counts messages (from 1), such as 3, 7-9 or 2,5,10-12.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "packet/message_list.h"

namespace cli {

using packet::MessageRange;
using packet::highest_message;
using packet::read_message_number;

// The ranges of a list of numbers and ranges separated by commas, in the
// order given (they may overlap). Nothing, with `problem` set, for a text
// that is no such list: an empty item, a number that is not decimal digits
// or is 0 or above 4294967295, a range that runs backwards.
std::optional<std::vector<MessageRange>> parse_message_list(std::string_view text, std::string& problem);

}  // namespace cli
