// The on-disk message record of a packet and its readers and writer.
//
// A packet is a plain run of records from offset 0 to the end of the file:
// a 62-byte MessageHeader, dist_count 32-bit node numbers, the AddressBlock
// (NUL-terminated strings) and text_length bytes of text. Little-endian.
#pragma once

#include <cstdint>
#include <vector>

namespace platform { class File; }

namespace packet {

constexpr std::size_t kHeaderSize = 62;
constexpr std::size_t kAddressBlockMax = 350;
constexpr std::int32_t kSubtypeTitleOnly = 105;   // only title and from_node
constexpr std::int32_t kSubtypePingResponse = 108;
constexpr std::uint16_t kFlagUpdate = 0x2000;
constexpr std::uint16_t kFlagPing = 0x0200;
constexpr std::size_t kDistEntrySize = 4;

struct MessageHeader {
    std::uint32_t from_user = 0;
    std::uint32_t to_user = 0;
    std::int16_t from_net = 0;
    std::int16_t to_net = 0;
    std::int32_t posted_time = 0;
    std::uint8_t reserved_16[16] = {};
    std::int32_t file_size = 0;
    char file_name[12] = {};       // blank-padded or NUL-ended, not terminated
    std::uint16_t flags = 0;
    std::int32_t subtype = 0;
    std::uint16_t dist_count = 0;
    std::uint8_t reserved_56[2] = {};
    std::uint16_t text_length = 0;
    std::uint8_t reserved_60[2] = {};
};

// The node numbers a record is distributed to.
using DistributionList = std::vector<std::int32_t>;

struct AddressBlock {
    char date_text[41] = {};
    char title[65] = {};
    char from_name[41] = {};
    char from_node[81] = {};
    char to_name[41] = {};
    char to_node[81] = {};
};

struct ListerRecord {
    char from_text[41] = {};
    char to_text[41] = {};
    char title[41] = {};
    char date_text[41] = {};
    std::int32_t subtype = 0;
};

void decode_header(const std::uint8_t* bytes, MessageHeader& header);
// The AddressBlock from the `got` bytes that follow the distribution list
// (at most kAddressBlockMax; fewer at the end of the file). A string ends at
// its NUL or where the bytes end. Returns the bytes the block takes, so the
// text starts that far on.
// `shape`, when given, gets each string's length and whether it ended (what
// the damage check needs, without a second look at the bytes).
struct BlockShape;
std::size_t parse_address_block(const std::uint8_t* bytes, std::size_t got, std::int32_t subtype,
                                AddressBlock& address, BlockShape* shape = nullptr);
void encode_header(const MessageHeader& header, std::uint8_t* bytes);

// 1 when a record was read (the file is then at its text), 0 at the end.
// The record's distribution list goes into `distribution` when one is given
// (entries the file no longer holds read as 0; a record without a list leaves
// it as it was) and is stepped over otherwise.
int read_message_record(platform::File& file, MessageHeader& header, AddressBlock& address,
                        DistributionList* distribution = nullptr);
// Writes header, the first dist_count entries of `distribution` and the
// rebuilt address block. Returns false when the write failed or the list is
// shorter than the header says.
bool write_message_record(platform::File& file, const MessageHeader& header, const DistributionList& distribution,
                          const AddressBlock& address);
// Also gives the record's posted_time when `posted_time` is given (for the
// lister's order by date).
int read_message_summary(platform::File& file, ListerRecord& summary, std::int32_t* posted_time = nullptr);

// Copies a NUL-terminated string with its NUL; returns length + 1.
std::size_t copy_string(char* destination, const char* source);

}  // namespace packet
