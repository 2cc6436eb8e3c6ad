// The in-memory index of an open packet: where each record and its text start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace packet {

struct IndexEntry {
    std::int64_t record_start = 0;
    std::int64_t text_start = 0;
    std::uint8_t deleted = 0;
};

using MessageIndex = std::vector<IndexEntry>;

// A block the program cannot work without; "Out of memory" when none is left.
std::vector<std::uint8_t> alloc_or_die(std::size_t size);

}  // namespace packet
