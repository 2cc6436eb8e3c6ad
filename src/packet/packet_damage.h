// Damage in a packet: what the record format does not allow, named by the
// message it is in, the byte where it is and what is wrong. The scan finds
// it as it reads each record (one pass, each byte read once), so knowing it
// costs nothing beyond the scan; the open packet carries it.
//
// Not damage: unknown subtypes, odd flags, date texts that are no date and
// any posting time. An empty file is no damage either (a save leaves one
// when every message was deleted).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packet/message_record.h"

namespace packet {

// dist_count entries take 4 bytes each; a list longer than this does not fit
// the 16-bit size the format's readers keep it in.
constexpr std::uint32_t kMaxDistCount = 16383;

enum class DefectKind : std::uint8_t {
    dist_count_too_large,
    list_past_end,
    block_past_end,
    block_unended,
    date_text_too_long,
    title_too_long,
    from_name_too_long,
    from_node_too_long,
    to_name_too_long,
    to_node_too_long,
    text_past_end,
    bytes_after_last_record,
    shorter_than_header,
};

// The defect in a few English words, as --check and every damage message
// print it. The words never change: scripts match them.
const char* defect_text(DefectKind kind);

struct Defect {
    std::uint32_t message = 0;   // its number, from 1; 0 for bytes after the last whole record
    std::int64_t offset = 0;     // the byte of the file where it is
    DefectKind kind = DefectKind::text_past_end;
};

bool operator==(const Defect& a, const Defect& b);

// Every defect of a packet, in file order (so by message number, with the
// bytes after the last record, message 0, last).
struct PacketDamage {
    std::vector<Defect> defects;

    bool empty() const { return defects.empty(); }
    // The first defect of the message at `index` (from 0), or none.
    const Defect* first_of_message(std::uint32_t index) const;
    bool message_damaged(std::uint32_t index) const { return first_of_message(index) != nullptr; }
    // Every defect of that message, in file order.
    std::vector<Defect> of_message(std::uint32_t index) const;
};

// How the address block's strings lay in the file, as the reader took them
// apart: for each string in file order, its length and whether its NUL came
// before the bytes did end.
struct BlockShape {
    std::uint8_t strings = 0;
    std::uint16_t length[6] = {};
    bool ended[6] = {};
};

// Where one record's pieces lie, as the scan found them. The list's end is
// where it would end, past the end of the file or not.
struct RecordLayout {
    std::uint32_t number = 0;         // from 1
    std::int64_t record_start = 0;
    std::int64_t list_end = 0;        // record_start + 62 + 4 x dist_count
    std::int64_t block_start = 0;     // list_end, or the end of the file when the list runs past it
    std::size_t block_bytes = 0;      // bytes of the block the file held, at most 350
    std::int64_t text_start = 0;
    std::int64_t file_end = 0;
};

// Adds the record's defects to `damage`; returns whether it had any.
bool check_record(PacketDamage& damage, const MessageHeader& header, const BlockShape& shape,
                  const RecordLayout& record);

// Adds the defect of the end of the packet, if any: `records` whole records
// were found and the next would have started at `next_record_start`.
void check_packet_end(PacketDamage& damage, std::uint32_t records, std::int64_t next_record_start,
                      std::int64_t file_end);

// "message 3 at byte 1234: text runs past the end of the file" (the bytes
// after the last record: "after the last message at byte 1234: ...").
std::string defect_description(const Defect& defect);

// "SHOWN is damaged: <the first defect> (N defects)", one line that names a
// damaged packet wherever it is read; `named` is the defect to name first
// (the packet's first when none is given).
std::string damaged_packet_text(const std::string& shown, const PacketDamage& damage,
                                const Defect* named = nullptr);

}  // namespace packet
