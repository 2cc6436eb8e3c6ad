// Builds packet files for tests straight from the record format, without the
// program's own encoder: a 62-byte little-endian header, the distribution
// list, the NUL-ended address strings (only title and from_node for subtype
// 105), then the text.
//
//   PacketBuilder packet;
//   packet.add({.title = "Hello", .from_name = "SYSOP", .text = "Hi there"});
//   write_bytes(path, packet.bytes());
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct TestMessage {
    std::uint32_t from_user = 0;
    std::uint32_t to_user = 0;
    std::int16_t from_net = 0;
    std::int16_t to_net = 0;
    std::int32_t posted_time = 0;
    std::int32_t file_size = 0;
    std::string file_name = {};         // up to 12 characters, blank-padded
    std::uint16_t flags = 0;
    std::int32_t subtype = 1;
    std::vector<std::int32_t> distribution = {};
    std::string date_text = "Mon Jan 01 1996 12:00";
    std::string title = "Title";
    std::string from_name = "SENDER";
    std::string from_node = "1";
    std::string to_name = "RECIPIENT";
    std::string to_node = "2";
    std::string text = "Text\r\n";
    // Header values that differ from what the content says (damaged records).
    std::optional<std::uint16_t> text_length = {};
    std::optional<std::uint16_t> dist_count = {};
    // The reserved header bytes at offsets 16, 56 and 60.
    std::uint8_t reserved_16[16] = {};
    std::uint8_t reserved_56[2] = {};
    std::uint8_t reserved_60[2] = {};
};

inline void append_u16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void append_u32(Bytes& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

inline void append_string(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The 62 header bytes of a message.
inline Bytes message_header_bytes(const TestMessage& m) {
    Bytes out;
    append_u32(out, m.from_user);
    append_u32(out, m.to_user);
    append_u16(out, static_cast<std::uint16_t>(m.from_net));
    append_u16(out, static_cast<std::uint16_t>(m.to_net));
    append_u32(out, static_cast<std::uint32_t>(m.posted_time));
    out.insert(out.end(), m.reserved_16, m.reserved_16 + 16);
    append_u32(out, static_cast<std::uint32_t>(m.file_size));
    std::string name = m.file_name;
    name.resize(12, ' ');
    out.insert(out.end(), name.begin(), name.end());
    append_u16(out, m.flags);
    append_u32(out, static_cast<std::uint32_t>(m.subtype));
    append_u16(out, m.dist_count.value_or(static_cast<std::uint16_t>(m.distribution.size())));
    out.insert(out.end(), m.reserved_56, m.reserved_56 + 2);
    append_u16(out, m.text_length.value_or(static_cast<std::uint16_t>(m.text.size())));
    out.insert(out.end(), m.reserved_60, m.reserved_60 + 2);
    return out;
}

// Header, list and address block: everything before the text.
inline Bytes message_head_bytes(const TestMessage& m) {
    Bytes out = message_header_bytes(m);
    for (std::int32_t node : m.distribution) append_u32(out, static_cast<std::uint32_t>(node));
    if (m.subtype == 105) {
        append_string(out, m.title);
        append_string(out, m.from_node);
    } else {
        for (const std::string* s : {&m.date_text, &m.title, &m.from_name, &m.from_node, &m.to_name, &m.to_node})
            append_string(out, *s);
    }
    return out;
}

inline Bytes message_bytes(const TestMessage& m) {
    Bytes out = message_head_bytes(m);
    out.insert(out.end(), m.text.begin(), m.text.end());
    return out;
}

class PacketBuilder {
public:
    struct Placed {
        std::int64_t record_start;
        std::int64_t text_start;
        std::int64_t end;   // one past the last byte of the record
    };

    PacketBuilder& add(const TestMessage& m) {
        const Bytes head = message_head_bytes(m);
        Placed placed;
        placed.record_start = static_cast<std::int64_t>(bytes_.size());
        placed.text_start = placed.record_start + static_cast<std::int64_t>(head.size());
        bytes_.insert(bytes_.end(), head.begin(), head.end());
        bytes_.insert(bytes_.end(), m.text.begin(), m.text.end());
        placed.end = static_cast<std::int64_t>(bytes_.size());
        records_.push_back(placed);
        return *this;
    }
    // Bytes that are no record of their own (damage, trailing garbage).
    PacketBuilder& add_raw(const Bytes& raw) {
        bytes_.insert(bytes_.end(), raw.begin(), raw.end());
        return *this;
    }

    const Bytes& bytes() const { return bytes_; }
    const std::vector<Placed>& records() const { return records_; }
    // The bytes of record i exactly as they stand in the packet.
    Bytes record_bytes(std::size_t i) const {
        return Bytes(bytes_.begin() + records_[i].record_start, bytes_.begin() + records_[i].end);
    }
    // Records `order` (from 0) one after the other, each exactly as it stands:
    // the packet a save must leave, built from the builder's own offsets.
    Bytes records_bytes(const std::vector<std::size_t>& order) const {
        Bytes out;
        for (const std::size_t i : order) out.insert(out.end(), bytes_.begin() + records_[i].record_start,
                                                     bytes_.begin() + records_[i].end);
        return out;
    }

private:
    Bytes bytes_;
    std::vector<Placed> records_;
};
