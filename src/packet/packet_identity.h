// Which content a packet file has, cheaply told apart from another: its size
// and the CRC-32 of its bytes, the check a zip archive keeps for each entry,
// so that a packet put back into an archive is known by the archive's own
// directory without unpacking it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace packet {

struct PacketIdentity {
    std::int64_t size = 0;
    std::uint32_t crc32 = 0;
    bool operator==(const PacketIdentity&) const = default;
};

// Reads `size` bytes through `read_at` (offset, buffer, n -> bytes read) and
// gives their identity; nothing when fewer could be read.
using ReadAt = std::function<std::size_t(std::int64_t offset, void* buffer, std::size_t n)>;
std::optional<PacketIdentity> identity_of_bytes(std::int64_t size, const ReadAt& read_at);

// The identity of the file at `path` (a DOS path) as it is now; nothing when
// it cannot be read.
std::optional<PacketIdentity> identity_of_file(const std::string& path);

}  // namespace packet
