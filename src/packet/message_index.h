// The in-memory index of an open packet: where each record and its text start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform { class File; }

namespace packet {

struct IndexEntry {
    std::int64_t record_start = 0;
    std::int64_t text_start = 0;
    std::uint8_t deleted = 0;
};

using MessageIndex = std::vector<IndexEntry>;

extern MessageIndex message_index;
extern std::uint32_t message_count;
extern std::int64_t packet_length;

// Reads the packet from start to end into message_index, with a progress box.
void scan_packet(platform::File& packet);

// A block the program cannot work without; "Out of memory" when none is left.
std::vector<std::uint8_t> alloc_or_die(std::size_t size);

}  // namespace packet
