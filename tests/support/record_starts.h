// Where each record of a packet starts, read with the program's own record
// reader: for tests and tools that check a packet after the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "packet/message_record.h"
#include "platform/files/files.h"

// The start of every whole record from the beginning of the file; `opened`
// tells whether the file could be read at all.
inline std::vector<std::int64_t> read_record_starts(const std::filesystem::path& path, bool& opened) {
    platform::File file;
    std::vector<std::int64_t> starts;
    opened = file.open(path.string(), platform::File::Mode::read);
    if (!opened) return starts;
    packet::MessageHeader header;
    packet::AddressBlock address;
    for (;;) {
        const std::int64_t start = file.tell();
        if (!packet::read_message_record(file, header, address)) break;
        starts.push_back(start);
        file.seek_relative(header.text_length);
    }
    return starts;
}
