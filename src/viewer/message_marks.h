// The marks a user sets on messages to act on many at once (delete, extract).
// They live while the packet is open and change nothing on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packet/message_list.h"

namespace viewer {

class MessageMarks {
public:
    explicit MessageMarks(std::uint32_t messages = 0) : marked_(messages, false) {}

    std::uint32_t size() const { return static_cast<std::uint32_t>(marked_.size()); }
    std::uint32_t count() const { return count_; }
    bool any() const { return count_ != 0; }
    bool marked(std::uint32_t message) const { return message < marked_.size() && marked_[message]; }

    void set(std::uint32_t message, bool on);
    void toggle(std::uint32_t message) { set(message, !marked(message)); }
    void mark_all();
    void clear();
    void invert();
    // Adds the messages the ranges name (counted from 1). False, marking
    // nothing, when a range reaches past the last message.
    bool mark_ranges(const std::vector<packet::MessageRange>& ranges);
    // Adds the messages (indexes from 0).
    void mark(const std::vector<std::uint32_t>& messages);

    // The marked messages' indexes, in packet order.
    std::vector<std::uint32_t> marked_messages() const;

private:
    std::vector<bool> marked_;
    std::uint32_t count_ = 0;
};

// "N marked", which leads the status line while any mark is set.
std::string marked_text(std::uint32_t count);

}  // namespace viewer
