// The message record: header decode and encode, the full reader, the writer
// and the lister's summary reader.
#include "packet/message_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "packet/failure.h"
#include "packet/little_endian.h"
#include "packet/packet_damage.h"
#include "platform/files/files.h"

namespace packet {

namespace {

// Offsets of the header fields.
constexpr std::size_t kFromUser = 0, kToUser = 4, kFromNet = 8, kToNet = 10, kPostedTime = 12,
                      kReserved16 = 16, kFileSize = 32, kFileName = 36, kFlags = 48, kSubtype = 50,
                      kDistCount = 54, kReserved56 = 56, kTextLength = 58, kReserved60 = 60;
// With its NUL this fills the 41-byte text fields of ListerRecord exactly.
constexpr std::size_t kSummaryTextMax = 40;

// Takes the string that starts at `pos` among the `end` bytes read. It ends at
// its NUL or, when none comes, at the end of the bytes read. At most
// `field_size` - 1 characters go into the field (the rest is cut for display;
// the field always gets its NUL). Returns the bytes the string takes in the
// file, its NUL included when it has one.
std::size_t take_string(const std::uint8_t* bytes, std::size_t pos, std::size_t end, char* field,
                        std::size_t field_size, BlockShape* shape) {
    // An earlier string without a NUL leaves pos at end. Then nothing is available, the field
    // becomes empty and the result is 0, so the strings that follow are empty too.
    const std::size_t available = pos < end ? end - pos : 0;
    const void* nul = std::memchr(bytes + pos, 0, available);
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (bytes + pos))
                                   : available;
    // Only the copy is cut. The result below still counts the whole string, so the next one is
    // looked for in the right place: a title of 80 characters keeps 64 in its field and returns
    // 81.
    const std::size_t kept = std::min(length, field_size - 1);
    std::memcpy(field, bytes + pos, kept);
    field[kept] = '\0';
    if (shape != nullptr) {
        // strings is both the count so far and the next free slot, so the entries follow the order
        // of the calls. parse_address_block resets it for each block.
        shape->length[shape->strings] = static_cast<std::uint16_t>(length);
        shape->ended[shape->strings] = nul != nullptr;
        ++shape->strings;
    }
    return nul ? length + 1 : length;
}

// Reads the AddressBlock at the file's position into `address` and leaves
// the file at the first text byte.
void read_address_block(platform::File& file, std::int32_t subtype, AddressBlock& address) {
    // The block's size is known only after parsing, so the largest possible block is read and the
    // file is then moved back. For a block of 90 bytes, 350 may be read, and the file ends up at
    // start + 90.
    const std::int64_t start = file.tell();
    std::uint8_t bytes[kAddressBlockMax];
    const std::size_t got = file.read(bytes, sizeof bytes);   // fewer near the end is no error
    file.seek(start + static_cast<std::int64_t>(parse_address_block(bytes, got, subtype, address)));
}

bool read_header(platform::File& file, MessageHeader& header) {
    std::uint8_t bytes[kHeaderSize];
    // A header cut short by the end of the file counts as the end, just like no header at all, and
    // leaves `header` untouched.
    if (file.read(bytes, kHeaderSize) < kHeaderSize) return false;
    decode_header(bytes, header);
    return true;
}

// Appends a field's string and its NUL; a field is never read past its end.
std::size_t put_string(std::uint8_t* block, std::size_t pos, const char* field, std::size_t field_size) {
    const std::size_t length = strnlen(field, field_size - 1);
    std::memcpy(block + pos, field, length);
    block[pos + length] = 0;
    return length + 1;
}

// " #user @node", or " @node" without a user number.
std::string node_suffix(std::uint32_t user, const char* node) {
    // The 16 extra bytes hold both separators and a signed 32-bit number of up to 11 characters,
    // 15 in all, so even the longest node name is not cut.
    char text[sizeof(AddressBlock::from_node) + 16];
    if (user != 0)
        std::snprintf(text, sizeof text, " #%ld @%s", static_cast<long>(static_cast<std::int32_t>(user)), node);
    else
        std::snprintf(text, sizeof text, " @%s", node);
    return text;
}

// Taking the array by reference lets the compiler refuse a field of any other size.
void put_cut(char (&field)[kSummaryTextMax + 1], const std::string& text) {
    const std::size_t kept = std::min(text.size(), kSummaryTextMax);
    std::memcpy(field, text.data(), kept);
    field[kept] = '\0';
}

}  // namespace

std::size_t parse_address_block(const std::uint8_t* bytes, std::size_t got, std::int32_t subtype,
                                AddressBlock& address, BlockShape* shape) {
    // Cleared first, so that the strings a title-only record lacks come out empty and nothing
    // stays from the record before.
    address = AddressBlock{};
    if (shape != nullptr) *shape = BlockShape{};
    std::size_t n = 0;
    if (subtype == kSubtypeTitleOnly) {
        n += take_string(bytes, n, got, address.title, sizeof address.title, shape);
        n += take_string(bytes, n, got, address.from_node, sizeof address.from_node, shape);
    } else {
        // The calls must keep the order of the strings in the file, since each one starts where
        // the previous one ended. write_message_record uses the same order, and the two must
        // change together.
        n += take_string(bytes, n, got, address.date_text, sizeof address.date_text, shape);
        n += take_string(bytes, n, got, address.title, sizeof address.title, shape);
        n += take_string(bytes, n, got, address.from_name, sizeof address.from_name, shape);
        n += take_string(bytes, n, got, address.from_node, sizeof address.from_node, shape);
        n += take_string(bytes, n, got, address.to_name, sizeof address.to_name, shape);
        n += take_string(bytes, n, got, address.to_node, sizeof address.to_node, shape);
    }
    return n;
}

// Fields are taken from fixed offsets because the record has no padding: subtype, for one, is a
// 32-bit number at offset 50. The reserved bytes are kept as they are, so that encode_header can
// write them back unchanged.
void decode_header(const std::uint8_t* bytes, MessageHeader& header) {
    header.from_user = get_u32(bytes + kFromUser);
    header.to_user = get_u32(bytes + kToUser);
    header.from_net = get_i16(bytes + kFromNet);
    header.to_net = get_i16(bytes + kToNet);
    header.posted_time = get_i32(bytes + kPostedTime);
    std::memcpy(header.reserved_16, bytes + kReserved16, sizeof header.reserved_16);
    header.file_size = get_i32(bytes + kFileSize);
    std::memcpy(header.file_name, bytes + kFileName, sizeof header.file_name);
    header.flags = get_u16(bytes + kFlags);
    header.subtype = get_i32(bytes + kSubtype);
    header.dist_count = get_u16(bytes + kDistCount);
    std::memcpy(header.reserved_56, bytes + kReserved56, sizeof header.reserved_56);
    header.text_length = get_u16(bytes + kTextLength);
    std::memcpy(header.reserved_60, bytes + kReserved60, sizeof header.reserved_60);
}

// The fields cover all 62 bytes without a gap, so the caller need not clear the buffer beforehand.
void encode_header(const MessageHeader& header, std::uint8_t* bytes) {
    put_u32(bytes + kFromUser, header.from_user);
    put_u32(bytes + kToUser, header.to_user);
    put_i16(bytes + kFromNet, header.from_net);
    put_i16(bytes + kToNet, header.to_net);
    put_i32(bytes + kPostedTime, header.posted_time);
    std::memcpy(bytes + kReserved16, header.reserved_16, sizeof header.reserved_16);
    put_i32(bytes + kFileSize, header.file_size);
    std::memcpy(bytes + kFileName, header.file_name, sizeof header.file_name);
    put_u16(bytes + kFlags, header.flags);
    put_i32(bytes + kSubtype, header.subtype);
    put_u16(bytes + kDistCount, header.dist_count);
    std::memcpy(bytes + kReserved56, header.reserved_56, sizeof header.reserved_56);
    put_u16(bytes + kTextLength, header.text_length);
    std::memcpy(bytes + kReserved60, header.reserved_60, sizeof header.reserved_60);
}

int read_message_record(platform::File& file, MessageHeader& header, AddressBlock& address,
                        DistributionList* distribution) {
    if (!read_header(file, header)) return 0;

    if (distribution == nullptr) {
        // Stepped over as a read would: no further than the end of the file.
        if (header.dist_count != 0) {
            // With a dist_count of 10 but only 12 bytes left in the file, this moves 12 bytes on
            // and not 40. The address block then reads as empty at the end of the file.
            const std::int64_t list_end = file.tell() + static_cast<std::int64_t>(header.dist_count) * kDistEntrySize;
            file.seek(std::min(list_end, file.length()));
        }
    } else if (header.dist_count != 0) {
        try {
            // The count is 16 bits wide, so a damaged header can ask for at most 65535 entries.
            // Whatever the caller's list held before is replaced.
            distribution->assign(header.dist_count, 0);
        } catch (const std::bad_alloc&) {
            fail("Out of memory!");
        }
        // Entries the file does not hold any more stay 0.
        for (std::int32_t& node : *distribution) {
            std::uint8_t entry[kDistEntrySize];
            // One to three leftover bytes make no entry; that entry and those after it keep the 0
            // from assign.
            if (file.read(entry, sizeof entry) < sizeof entry) break;
            node = get_i32(entry);
        }
    }
    read_address_block(file, header.subtype, address);
    return 1;
}

bool write_message_record(platform::File& file, const MessageHeader& header, const DistributionList& distribution,
                          const AddressBlock& address) {
    std::uint8_t head[kHeaderSize];
    encode_header(header, head);
    if (!file.write(head, sizeof head)) return false;

    if (header.dist_count != 0) {
        // The header is already written by now, so a false result can leave part of a record in
        // the output. Entries beyond dist_count are allowed and are not written.
        if (distribution.size() < header.dist_count) return false;
        std::vector<std::uint8_t> list(header.dist_count * kDistEntrySize);
        for (std::size_t i = 0; i < header.dist_count; ++i)
            put_i32(&list[i * kDistEntrySize], distribution[i]);
        if (!file.write(list.data(), list.size())) return false;
    }

    // Large enough for all six strings at their longest, each with its NUL: 41 + 65 + 41 + 81 + 41
    // + 81 = 350.
    std::uint8_t block[kAddressBlockMax];
    std::size_t n = 0;
    // The subtype alone decides which strings are written, as it does on reading. For a title-only
    // record, text in the other four fields is dropped.
    if (header.subtype == kSubtypeTitleOnly) {
        n += put_string(block, n, address.title, sizeof address.title);
        n += put_string(block, n, address.from_node, sizeof address.from_node);
    } else {
        n += put_string(block, n, address.date_text, sizeof address.date_text);
        n += put_string(block, n, address.title, sizeof address.title);
        n += put_string(block, n, address.from_name, sizeof address.from_name);
        n += put_string(block, n, address.from_node, sizeof address.from_node);
        n += put_string(block, n, address.to_name, sizeof address.to_name);
        n += put_string(block, n, address.to_node, sizeof address.to_node);
    }
    // Only the n bytes filled are written. The block can be shorter than the one that was read if
    // a string was cut to fit its field.
    return file.write(block, n);
}

int read_message_summary(platform::File& file, ListerRecord& summary, std::int32_t* posted_time) {
    MessageHeader header;
    if (!read_header(file, header)) return 0;
    // Given out straight from the header, before the address strings are read.
    if (posted_time != nullptr) *posted_time = header.posted_time;
    if (header.dist_count != 0)
        file.seek_relative(static_cast<std::int64_t>(header.dist_count) * kDistEntrySize);
    AddressBlock address;
    read_address_block(file, header.subtype, address);

    summary = ListerRecord{};
    // Both date fields are 41 bytes, so the whole array is copied, NUL included.
    std::memcpy(summary.date_text, address.date_text, sizeof summary.date_text);
    summary.subtype = header.subtype;
    put_cut(summary.title, address.title);
    // Name and suffix are joined before the cut, so a long name costs the end of the suffix: 36
    // characters followed by " #12 @5" make 43, and the last three, " @5", are lost.
    put_cut(summary.from_text, address.from_name + node_suffix(header.from_user, address.from_node));
    // Without a name to_text stays empty, even when the header has a to_user.
    if (address.to_name[0] != '\0')
        put_cut(summary.to_text, address.to_name + node_suffix(header.to_user, address.to_node));
    return 1;
}

// The destination needs room for the string and its NUL, and must not overlap the source. Adding
// the result to the destination gives the place just after the NUL.
std::size_t copy_string(char* destination, const char* source) {
    const std::size_t length = std::strlen(source);
    std::memcpy(destination, source, length + 1);
    return length + 1;
}

}  // namespace packet
