// The files of a host network built by a test: STATUS.NET records, DOS time
// stamps, and zip archives written byte by byte, so that a test can put a data
// descriptor, a directory part or damage exactly where it wants them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct StatusRow {
    std::uint32_t node;
    std::uint32_t sent = 0, received = 0;
    std::string date;   // the 6 bytes at offset 20, blank-padded
};

// One 42-byte STATUS.NET record; the bytes the program does not use are
// filled with 0xEE, so that a field read at a wrong offset shows.
inline Bytes status_record(const StatusRow& row) {
    Bytes record(42, 0xEE);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) record[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, row.node);
    put(4, row.sent);
    put(8, row.received);
    std::string date = row.date;
    date.resize(6, ' ');
    std::memcpy(record.data() + 20, date.data(), 6);
    return record;
}

// SYSPATHS.CFG at `path`, naming `net_dir` as the host's network folder (its
// field holds 40 characters: false, and nothing written, for a longer one).
inline bool write_sys_paths(const std::string& path, const std::string& net_dir) {
    if (net_dir.size() > 40) return false;
    Bytes sys_paths(360, 0);
    std::copy(net_dir.begin(), net_dir.end(), sys_paths.begin() + 80);
    write_bytes(path, sys_paths);
    return true;
}

inline Bytes status_file(const std::vector<StatusRow>& rows) {
    Bytes out;
    for (const StatusRow& row : rows) {
        const Bytes record = status_record(row);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

constexpr std::uint16_t dos_time(int hour, int minute, int second) {
    return static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
}
constexpr std::uint16_t dos_date(int year, int month, int day) {
    return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}

struct RawZipEntry {
    std::string name;
    std::string data;
    std::uint16_t time = 0, date = 0;
    bool descriptor = false;   // sizes and CRC after the data instead of in the local header
    std::string extra{};           // the local header's extra field
    std::string central_extra{};   // the central record's
};

inline std::uint32_t crc32_of(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A zip archive of stored (uncompressed) entries with its central directory,
// as PKZIP or a streaming zip writer lays it out.
inline Bytes raw_zip(const std::vector<RawZipEntry>& entries) {
    Bytes out, central;
    auto u16 = [](Bytes& b, std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](Bytes& b, std::uint32_t v) {
        u16(b, v & 0xFFFF);
        u16(b, v >> 16);
    };
    auto text = [](Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); };
    for (const RawZipEntry& e : entries) {
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32_of(e.data), size = static_cast<std::uint32_t>(e.data.size());
        const std::uint16_t flags = e.descriptor ? 8 : 0;
        u32(out, 0x04034B50);
        u16(out, 20);
        u16(out, flags);
        u16(out, 0);   // stored
        u16(out, e.time);
        u16(out, e.date);
        u32(out, e.descriptor ? 0 : crc);
        u32(out, e.descriptor ? 0 : size);
        u32(out, e.descriptor ? 0 : size);
        u16(out, static_cast<std::uint32_t>(e.name.size()));
        u16(out, static_cast<std::uint32_t>(e.extra.size()));
        text(out, e.name);
        text(out, e.extra);
        text(out, e.data);
        if (e.descriptor) {
            u32(out, 0x08074B50);
            u32(out, crc);
            u32(out, size);
            u32(out, size);
        }
        u32(central, 0x02014B50);
        u16(central, 20);
        u16(central, 20);
        u16(central, flags);
        u16(central, 0);
        u16(central, e.time);
        u16(central, e.date);
        u32(central, crc);
        u32(central, size);
        u32(central, size);
        u16(central, static_cast<std::uint32_t>(e.name.size()));
        u16(central, static_cast<std::uint32_t>(e.central_extra.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        u32(central, offset);
        text(central, e.name);
        text(central, e.central_extra);
    }
    const std::uint32_t central_offset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    // More entries than the end record counts: the 64-bit end record and its
    // locator before it, the end record's count at its marker.
    const bool zip64 = entries.size() >= 0xFFFF;
    if (zip64) {
        auto u64 = [&](Bytes& b, std::uint64_t v) {
            u32(b, static_cast<std::uint32_t>(v));
            u32(b, static_cast<std::uint32_t>(v >> 32));
        };
        const std::uint64_t record_at = out.size();
        u32(out, 0x06064B50);
        u64(out, 44);   // the record's size after this field
        u16(out, 45);
        u16(out, 45);
        u32(out, 0);
        u32(out, 0);
        u64(out, entries.size());
        u64(out, entries.size());
        u64(out, central.size());
        u64(out, central_offset);
        u32(out, 0x07064B50);
        u32(out, 0);
        u64(out, record_at);
        u32(out, 1);
    }
    const std::uint32_t count = zip64 ? 0xFFFF : static_cast<std::uint32_t>(entries.size());
    u32(out, 0x06054B50);
    u16(out, 0);
    u16(out, 0);
    u16(out, count);
    u16(out, count);
    u32(out, static_cast<std::uint32_t>(central.size()));
    u32(out, central_offset);
    u16(out, 0);
    return out;
}
