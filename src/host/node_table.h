// The nodes of one network with their status and their waiting packets, as
// found when network mode starts, and again whenever the folders they come
// from change while a list shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// One packet waiting for a node, loose in the packet directory or inside the
// node's zip archive.
struct PacketEntry {
    bool in_zip = false;
    char letter = 0;              // first character of its name (as stored, for a zipped one)
    std::uint64_t size = 0;       // file size, or the uncompressed size
    std::uint16_t dos_time = 0;   // hours << 11 | minutes << 5 | seconds / 2
    std::uint16_t dos_date = 0;   // (year - 1980) << 9 | month << 5 | day
    // A zipped one's place among the archive's entries, as the archivers
    // number them (-1: unknown, or a loose packet): two entries of one name
    // are told apart by it.
    std::int32_t zip_index = -1;

    bool operator==(const PacketEntry&) const = default;
};

struct NodeEntry {
    std::uint32_t node_number = 0;
    std::string role;                  // "SERVER" or "CLIENT", as NET.x names the node
    std::uint64_t pending_bytes = 0;   // sum of the waiting packets' sizes
    std::uint32_t sent_total = 0;      // from STATUS.NET, 0 without a record
    std::uint32_t received_total = 0;
    std::string last_date;             // YYMMDD as stored, empty without a record
    std::vector<PacketEntry> packets;  // in the order found
    // Its packets changed while the lists were followed, since it was last
    // chosen: its row is marked until it is chosen again.
    bool mail_changed = false;

    std::int16_t packet_count() const { return static_cast<std::int16_t>(packets.size()); }
};

using NodeTable = std::vector<NodeEntry>;

}  // namespace host
