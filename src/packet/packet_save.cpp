// Saving: every record not marked deleted, byte for byte, into a complete and
// synced copy that takes the packet's place in one atomic rename.
#include "packet/packet_save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "packet/message_record.h"
#include "platform/file_metadata.h"
#include "platform/files.h"
#include "screen/fatal_error.h"

namespace packet {

namespace {

[[noreturn]] void fail(const char* format, const std::string& path) {
    screen::fatal_error(screen::format_message(format, path.c_str()), 255);
}

// An incomplete copy is no packet: it goes, and the old packet stays as it was.
[[noreturn]] void abandon_copy(platform::File& copy, const char* format, const std::string& what) {
    const std::string reason = std::strerror(errno);
    copy.close();
    platform::remove_file(kPacketCopyName);
    screen::fatal_error(screen::format_message(format, what.c_str(), reason.c_str()), 255);
}

// Where the last record ends: its text's end, or the end of the file when the
// text runs past it (its header, read again, gives the text's length).
std::int64_t last_record_end(OpenPacket& packet, platform::File& copy) {
    const IndexEntry& last = packet.index.back();
    std::uint8_t header_bytes[kHeaderSize];
    errno = 0;
    if (packet.file.read_at(last.record_start, header_bytes, kHeaderSize) != kHeaderSize) {
        if (errno == 0) errno = EIO;
        abandon_copy(copy, "Can't read %s (%s), changes aborted.", packet.file.path());
    }
    MessageHeader header;
    decode_header(header_bytes, header);
    return std::min<std::int64_t>(last.text_start + header.text_length, packet.length);
}

}  // namespace

void write_packet_copy(OpenPacket& packet, ProgressReport& progress) {
    platform::File& file = packet.file;
    // When the packet itself is NETLOUPE.TMP (the copy an aborted save left,
    // or a link to the packet), creating the copy would empty the packet.
    platform::File copy;
    if (file.is_same_file(kPacketCopyName) || !copy.open(kPacketCopyName, platform::File::Mode::create))
        screen::fatal_error("Unable to open NETLOUPE.TMP", 255);

    progress.started();
    // Records are copied byte for byte as they stand, from a record's first
    // header byte to its last text byte, so that nothing the reader cut for
    // display is lost; consecutive kept records go in one copy. A record ends
    // where the next one starts; the last one where its text ends, or at the
    // end of the file when the text runs past it.
    const std::uint32_t count = packet.message_count();
    constexpr std::int64_t kNoRun = -1;
    std::int64_t run_start = kNoRun, run_end = kNoRun;
    auto copy_run = [&] {
        if (run_end > run_start) {
            switch (platform::copy_file_bytes(file, run_start, run_end - run_start, copy)) {
                case platform::CopyFailure::none:
                    break;
                case platform::CopyFailure::read:
                    abandon_copy(copy, "Can't read %s (%s), changes aborted.", file.path());
                case platform::CopyFailure::write:
                    abandon_copy(copy, "Can't write %s (%s), changes aborted.", kPacketCopyName);
            }
        }
        run_start = run_end = kNoRun;
    };
    // A run is copied in pieces of at most this many bytes, so that the
    // progress figure, which follows the records decided, is never far ahead
    // of the bytes copied; one call per piece keeps the copy in the kernel.
    constexpr std::int64_t kLargestRun = std::int64_t{8} << 20;
    std::int64_t shown = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int64_t percent = (static_cast<std::int64_t>(i) + 1) * 100 / count;
        if (percent != shown) progress.advanced(shown = percent);
        const IndexEntry& entry = packet.index[i];
        if (entry.deleted) {
            copy_run();
            continue;
        }
        const std::int64_t end = i + 1 < count ? packet.index[i + 1].record_start : last_record_end(packet, copy);
        if (run_end != entry.record_start) {
            copy_run();
            run_start = entry.record_start;
        }
        run_end = end;
        if (run_end - run_start >= kLargestRun) copy_run();
    }
    copy_run();

    progress.finished();
    // The copy must be on the disk before it may take the packet's place.
    if (!copy.sync() || !copy.close())
        abandon_copy(copy, "Can't write %s (%s), changes aborted.", kPacketCopyName);
}

// Nothing is replaced when another program changed the packet since it was
// opened, or when the packet may not be replaced (read-only, or a directory
// the user may not write); in the second case the full copy stays in
// NETLOUPE.TMP.
void save_packet(OpenPacket& packet, ProgressReport& progress) {
    const std::string& shown_path = packet.path;
    write_packet_copy(packet, progress);
    // A packet opened through a symbolic link is saved into the file it points to.
    const std::string packet_path = platform::link_target_path(packet.file.path());
    packet.file.close();

    const auto now = platform::file_stamp(packet_path);
    if (!now || !now->same_content_as(packet.opened)) {
        // The copy may mix old and new content: it is no packet to keep.
        platform::remove_file(kPacketCopyName);
        fail("Packet %s was changed by another program, changes aborted.", shown_path);
    }
    if (!platform::can_replace(packet_path)) fail("Can't delete %s, changes aborted.", shown_path);
    // The new packet keeps the old one's permissions, as a rewrite in place would.
    platform::copy_permissions(packet_path, kPacketCopyName);
    if (!platform::replace_file(kPacketCopyName, packet_path)) {
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == EBUSY)
            fail("Can't delete %s, changes aborted.", shown_path);
        // Any other reason (a full disk on the packet's side) is named; the
        // packet and the full copy in NETLOUPE.TMP are both left as they are.
        screen::fatal_error(screen::format_message("Can't replace %s (%s), changes kept in NETLOUPE.TMP.",
                                                   shown_path.c_str(), std::strerror(errno)),
                            255);
    }
}

}  // namespace packet
