// The message numbers of `netloupe --delete LIST`: numbers and ranges as the
// viewer counts messages (from 1), such as 3, 7-9 or 2,5,10-12.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct MessageRange {
    std::uint32_t first = 0;   // from 1
    std::uint32_t last = 0;    // first <= last
};

// A message number as the command line writes one: decimal digits only, 0 to
// 4294967295 (0 is for the caller to refuse, with its own reason).
std::optional<std::uint32_t> read_message_number(std::string_view text);

// The ranges of a list of numbers and ranges separated by commas, in the
// order given (they may overlap). Nothing, with `problem` set, for a text
// that is no such list: an empty item, a number that is not decimal digits
// or is 0 or above 4294967295, a range that runs backwards.
std::optional<std::vector<MessageRange>> parse_message_list(std::string_view text, std::string& problem);

// The highest number the ranges name.
std::uint32_t highest_message(const std::vector<MessageRange>& ranges);

}  // namespace cli
