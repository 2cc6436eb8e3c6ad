/*
 * Reads a text list of numbers and ranges in one pass, item by item, and gives up at the first
 * faulty item.
 */
#include "packet/message_list.h"

#include <algorithm>

namespace packet {

std::optional<std::uint32_t> read_message_number(std::string_view text) {
    // Ten digits are enough for 4294967295, and they keep the 64-bit sum from wrapping before the
    // range check. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::vector<MessageRange>> parse_message_list(std::string_view text, MessageListFault& fault) {
    std::vector<MessageRange> ranges;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = text.find(',', at);
        const std::string_view item = text.substr(at, comma == text.npos ? text.npos : comma - at);
        const std::size_t dash = item.find('-');
        const std::optional<std::uint32_t> first = read_message_number(item.substr(0, dash));
        // A single 3 becomes the range 3 to 3. In 1-2-3 the second part is 2-3, which is refused
        // for its dash.
        const std::optional<std::uint32_t> last = dash == item.npos ? first : read_message_number(item.substr(dash + 1));
        // The missing numbers are tested first because the later tests dereference both.
        fault = !first || !last                ? MessageListFault::not_a_list
                : *first == 0 || *last == 0    ? MessageListFault::zero
                : *last < *first               ? MessageListFault::backwards
                                               : MessageListFault::none;
        if (fault != MessageListFault::none) return std::nullopt;
        ranges.push_back({*first, *last});
        if (comma == text.npos) break;
        at = comma + 1;
    }
    return ranges;
}

// An empty list gives 0, which is no message's number.
std::uint32_t highest_message(const std::vector<MessageRange>& ranges) {
    std::uint32_t highest = 0;
    for (const MessageRange& range : ranges) highest = std::max(highest, range.last);
    return highest;
}

}  // namespace packet
