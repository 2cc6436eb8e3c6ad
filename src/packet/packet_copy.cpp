// Writing the new packet: every record not marked deleted, byte for byte.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "packet/message_index.h"
#include "packet/message_record.h"
#include "packet/packet_processing.h"
#include "packet/progress_box.h"
#include "platform/console.h"
#include "platform/files.h"
#include "screen/fatal_error.h"
#include "screen/screen_writer.h"

namespace packet {

namespace {

constexpr std::uint8_t kSaveBoxAttribute = 0x4F;   // bright white on red

// An incomplete copy is no packet: it goes, and the old packet stays as it was.
[[noreturn]] void abandon_copy(platform::File& copy, const char* format, const std::string& what) {
    const std::string reason = std::strerror(errno);
    copy.close();
    platform::remove_file(kPacketCopyName);
    screen::fatal_error(screen::format_message(format, what.c_str(), reason.c_str()), 255);
}

}  // namespace

void write_packet_copy(platform::File& packet) {
    // When the packet itself is NETLOUPE.TMP (the copy an aborted save left,
    // or a link to the packet), creating the copy would empty the packet.
    platform::File copy;
    if (packet.is_same_file(kPacketCopyName) || !copy.open(kPacketCopyName, platform::File::Mode::create))
        screen::fatal_error("Unable to open NETLOUPE.TMP", 255);

    ProgressBox progress;
    open_progress_box(progress, kSaveBoxAttribute, "Saving changes: ");

    MessageHeader header;
    AddressBlock address;
    for (std::uint32_t i = 0; i < message_count; ++i) {
        const std::uint64_t percent = (static_cast<std::uint64_t>(i) + 1) * 100 / message_count;
        screen::screen_printf_at(progress.percent_column, progress.percent_row, "%lu%%  ",
                                 static_cast<unsigned long>(percent));
        platform::console().present_throttled();

        const IndexEntry& entry = message_index[i];
        if (entry.deleted) continue;

        // The record is copied as it stands, from its first header byte to its
        // last text byte, so that nothing the reader cut for display is lost.
        // A text that runs past the end of the file is copied as far as it goes.
        packet.seek(entry.record_start);
        if (read_message_record(packet, header, address) == 0) {
            errno = EIO;
            abandon_copy(copy, "Can't read %s (%s), changes aborted.", packet.path());
        }
        const std::int64_t text_end = std::min<std::int64_t>(packet.tell() + header.text_length, packet_length);
        const std::size_t size = static_cast<std::size_t>(text_end - entry.record_start);
        std::vector<std::uint8_t> block = alloc_or_die(size);
        packet.seek(entry.record_start);
        errno = 0;
        if (packet.read(block.data(), size) != size) {
            if (errno == 0) errno = EIO;
            abandon_copy(copy, "Can't read %s (%s), changes aborted.", packet.path());
        }
        if (!copy.write(block.data(), size))
            abandon_copy(copy, "Can't write %s (%s), changes aborted.", kPacketCopyName);
    }

    screen::restorescreen(progress.region);
    // The copy must be on the disk before it may take the packet's place.
    if (!copy.sync() || !copy.close())
        abandon_copy(copy, "Can't write %s (%s), changes aborted.", kPacketCopyName);
}

}  // namespace packet
