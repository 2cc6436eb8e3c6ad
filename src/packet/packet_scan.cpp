// The scan of a packet into its message index.
#include "packet/packet_scan.h"

#include <new>

#include "packet/message_record.h"
#include "platform/files.h"
#include "screen/fatal_error.h"

namespace packet {

void scan_packet(OpenPacket& packet, ProgressReport& progress) {
    packet.index.clear();
    progress.started();

    MessageIndex found;
    MessageHeader header;
    AddressBlock address;
    platform::File& file = packet.file;
    file.seek(0);
    std::int64_t shown = -1;
    for (;;) {
        const std::int64_t record_start = file.tell();
        if (read_message_record(file, header, address) == 0) break;
        const std::int64_t text_start = file.tell();

        // 64-bit, so that packets past 21 MB do not wrap.
        const std::int64_t percent = packet.length > 0 ? text_start * 100 / packet.length : 0;
        if (percent != shown) progress.advanced(shown = percent);

        file.seek_relative(header.text_length);
        try {
            found.push_back(IndexEntry{record_start, text_start, 0});
        } catch (const std::bad_alloc&) {
            screen::fatal_error("Out of memory", 255);
        }
    }

    try {
        packet.index.assign(found.begin(), found.end());   // exactly one entry a message
    } catch (const std::bad_alloc&) {
        screen::fatal_error("Out of memory", 255);
    }
    found = MessageIndex{};
    progress.finished();
}

std::vector<std::uint8_t> alloc_or_die(std::size_t size) {
    try {
        return std::vector<std::uint8_t>(size);
    } catch (const std::bad_alloc&) {
        screen::fatal_error("Out of memory", 255);
    }
}

}  // namespace packet
