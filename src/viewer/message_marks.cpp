/*
 * Keeps one flag per message and a running count that equals the number of flags set. Marking by
 * list or range goes through set, which moves the count only when a flag really changes; the other
 * changes rewrite flags and count together.
 */
#include "viewer/message_marks.h"

namespace viewer {

void MessageMarks::set(std::uint32_t message, bool on) {
    if (message >= marked_.size() || marked_[message] == on) return;
    marked_[message] = on;
    if (on) ++count_;
    else --count_;
}

void MessageMarks::mark_all() {
    marked_.assign(marked_.size(), true);
    count_ = size();
}

void MessageMarks::clear() {
    marked_.assign(marked_.size(), false);
    count_ = 0;
}

void MessageMarks::invert() {
    marked_.flip();
    // With 3 of 10 messages marked, 7 are marked afterwards.
    count_ = size() - count_;
}

bool MessageMarks::mark_ranges(const std::vector<packet::MessageRange>& ranges) {
    if (packet::highest_message(ranges) > size()) return false;
    // Numbers start at 1, so 7-9 sets indexes 6 to 8. Overlapping ranges count a message once, as
    // set skips flags already on.
    for (const packet::MessageRange& range : ranges)
        for (std::uint64_t number = range.first; number <= range.last; ++number)
            set(static_cast<std::uint32_t>(number - 1), true);
    return true;
}

void MessageMarks::mark(const std::vector<std::uint32_t>& messages) {
    for (const std::uint32_t message : messages) set(message, true);
}

std::vector<std::uint32_t> MessageMarks::marked_messages() const {
    std::vector<std::uint32_t> messages;
    messages.reserve(count_);
    for (std::uint32_t i = 0; i < size(); ++i)
        if (marked_[i]) messages.push_back(i);
    return messages;
}

std::string marked_text(std::uint32_t count) { return std::to_string(count) + " marked"; }

}  // namespace viewer
