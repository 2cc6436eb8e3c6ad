// The line each save that drops messages writes to the system log: who,
// which packet, how many messages, their numbers as ranges, and how.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trash {

struct DeletionEvent {
    std::string user;
    std::uint32_t uid = 0;
    std::string packet;                   // as the user named it
    std::vector<std::uint32_t> numbers;   // the dropped messages' numbers, ascending
    std::string how;
    std::string kept_in;                  // the trash's path; empty when it was not kept
};

// The numbers as ranges ("1-3,7,9-12"); past about `limit` characters the
// rest is counted instead (" and 1234 more").
std::string number_ranges(const std::vector<std::uint32_t>& numbers, std::size_t limit = 300);

// "alice (uid 1000) deleted 3 messages (1-2,5) from PACKET by HOW, kept in
// the trash PATH": one line, control characters of names shown as '?'.
std::string deletion_log_line(const DeletionEvent& event);

// Makes the line and sends it to the system log.
void log_deletion(const DeletionEvent& event);

}  // namespace trash
