// Where each record of a packet starts, found by walking the record format
// here, apart from the program's own record reader: for tests and tools that
// check a packet after the program, so that a fault of the reader cannot hide
// one of the save (or the other way round). The layout is the one
// packet_builder.h writes: a 62-byte little-endian header (subtype at 50, the
// distribution count at 54, the text length at 58), 4 bytes per listed node,
// the NUL-ended address strings (2 for subtype 105, else 6), then the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The start of every record whose header is whole, from the beginning of
// `bytes`; the walk ends at a record whose strings or text run past the end.
inline std::vector<std::int64_t> walk_record_starts(const std::string& bytes) {
    constexpr std::size_t kHeader = 62;
    auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at]) |
                                        static_cast<std::uint8_t>(bytes[at + 1]) << 8);
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    std::vector<std::int64_t> starts;
    std::size_t at = 0;
    while (bytes.size() - at >= kHeader) {
        starts.push_back(static_cast<std::int64_t>(at));
        const std::size_t subtype = u32(at + 50), listed = u16(at + 54), text = u16(at + 58);
        std::size_t next = at + kHeader + 4 * listed;
        for (int strings = subtype == 105 ? 2 : 6; strings > 0; --strings) {
            const std::size_t nul = next < bytes.size() ? bytes.find('\0', next) : std::string::npos;
            if (nul == std::string::npos) {
                next = bytes.size() + 1;   // the strings run past the end
                break;
            }
            next = nul + 1;
        }
        next += text;
        if (next > bytes.size()) break;
        at = next;
    }
    return starts;
}

// The same for a file; `opened` tells whether it could be read at all.
inline std::vector<std::int64_t> read_record_starts(const std::filesystem::path& path, bool& opened) {
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    if (!opened) return {};
    return walk_record_starts({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}
