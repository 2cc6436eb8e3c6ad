// The scan of a packet into its message index, with a progress box.
#include "packet/message_index.h"

#include <new>

#include "packet/message_record.h"
#include "packet/progress_box.h"
#include "platform/console.h"
#include "platform/files.h"
#include "screen/fatal_error.h"
#include "screen/screen_writer.h"

namespace packet {

// Shared with the code that views and saves the packet. message_count must equal the size of
// message_index, because write_packet_copy() uses it as the bound for indexing.
MessageIndex message_index;
std::uint32_t message_count = 0;
std::int64_t packet_length = 0;

namespace {

constexpr std::uint8_t kScanBoxAttribute = 0x5F;   // bright white on magenta

}  // namespace

// packet_length must be set before the call, as the percentage is taken from it.
void scan_packet(platform::File& packet) {
    message_count = 0;
    message_index.clear();

    ProgressBox progress;
    open_progress_box(progress, kScanBoxAttribute, "Scanning packet: ");

    MessageIndex found;
    MessageHeader header;
    AddressBlock address;
    packet.seek(0);
    for (;;) {
        const std::int64_t record_start = packet.tell();
        // Fewer than a header's bytes at the end give 0 here, so a trailing fragment gets no
        // entry.
        if (read_message_record(packet, header, address) == 0) break;
        const std::int64_t text_start = packet.tell();

        // 64-bit, so that packets past 21 MB do not wrap.
        const std::int64_t percent = packet_length > 0 ? text_start * 100 / packet_length : 0;
        // Text starting at byte 250 of 1000 shows 25%. The trailing blanks wipe digits left by a
        // longer number.
        screen::screen_printf_at(progress.percent_column, progress.percent_row, "%ld%%  ",
                                 static_cast<long>(percent));
        platform::console().present_throttled();

        // Moves to the next record's header without reading the text.
        packet.seek_relative(header.text_length);
        try {
            found.push_back(IndexEntry{record_start, text_start, 0});
        } catch (const std::bad_alloc&) {
            screen::fatal_error("Out of memory", 255);
        }
        ++message_count;
    }

    try {
        message_index.assign(found.begin(), found.end());   // exactly message_count entries
    } catch (const std::bad_alloc&) {
        screen::fatal_error("Out of memory", 255);
    }
    found = MessageIndex{};
    screen::restorescreen(progress.region);
}

// The block comes back zero-filled.
std::vector<std::uint8_t> alloc_or_die(std::size_t size) {
    try {
        return std::vector<std::uint8_t>(size);
    } catch (const std::bad_alloc&) {
        screen::fatal_error("Out of memory", 255);
    }
}

}  // namespace packet
