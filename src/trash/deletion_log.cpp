/*
 * Turns a deletion event into one line of text and hands it to the system log. Names and patterns
 * pass through a filter that masks control bytes, and message numbers are folded into ranges to
 * keep the line short.
 */
#include "trash/deletion_log.h"

#include "platform/system/system_log.h"

namespace trash {

namespace {

// A file name or a pattern may hold any byte: none of them may break the
// line or reach a terminal reading the log as a control.
std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Without the cast, bytes from 0x80 on would be negative where char is signed, and
        // accented letters would become question marks.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return out;
}

}  // namespace

std::string number_ranges(const std::vector<std::uint32_t>& numbers, std::size_t limit) {
    std::string out;
    std::size_t i = 0;
    while (i < numbers.size()) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        std::string range = std::to_string(numbers[i]);
        if (j > i) range += "-" + std::to_string(numbers[j]);
        // The 1 is the comma. The first range goes in whatever the limit, and the count is of
        // messages, not ranges: 1,2,3,7,9 with limit 4 gives "1-3 and 2 more", since 3 + 1 + 1 >
        // 4.
        if (!out.empty() && out.size() + range.size() + 1 > limit) {
            out += " and " + std::to_string(numbers.size() - i) + " more";
            return out;
        }
        if (!out.empty()) out += ',';
        out += range;
        i = j + 1;
    }
    return out;
}

std::string deletion_log_line(const DeletionEvent& event) {
    const std::size_t count = event.numbers.size();
    std::string line = printable(event.user) + " (uid " + std::to_string(event.uid) + ") deleted " +
                       std::to_string(count) + (count == 1 ? " message (" : " messages (") +
                       number_ranges(event.numbers) + ") from " + printable(event.packet) + " by " +
                       printable(event.how);
    if (event.kept_in.empty())
        line += ", not kept in a trash";
    else
        line += ", kept in the trash " + printable(event.kept_in);
    return line;
}

void log_deletion(const DeletionEvent& event) { platform::send_system_log(deletion_log_line(event)); }

}  // namespace trash
