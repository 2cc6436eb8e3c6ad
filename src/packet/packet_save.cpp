// Saving: every record not marked deleted, byte for byte, into a complete and
// synced copy that takes the packet's place in one atomic rename.
#include "packet/packet_save.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "packet/failure.h"
#include "packet/message_record.h"
#include "platform/files/directory_lock.h"
#include "platform/files/file_metadata.h"
#include "platform/files/files.h"
#include "platform/files/new_file.h"

namespace packet {

namespace {

// How long a save waits for another program saving from the same directory
// (a save of 30 MB takes well under a second).
constexpr int kCopyLockWaitMs = 10000;

[[noreturn]] void cannot_open_copy(const std::string& reason) {
    fail("Unable to open NETLOUPE.TMP (" + reason + ")");
}

[[noreturn]] void cannot_delete(const std::string& path) {
    fail("Can't delete " + path + ", changes aborted.");
}

// Whether the packet is still the file that was opened, with the content it
// had: the file under its path (another file renamed over it is seen), and
// the open file itself (a write to it under any name is seen).
bool packet_unchanged(const OpenPacket& packet, const std::string& packet_path) {
    const auto named = platform::file_stamp(packet_path);
    if (!named || !named->unchanged_since(packet.opened)) return false;
    const auto open = packet.file.stamp();
    return !open || open->unchanged_since(packet.opened);
}

// Two programs saving from the same directory would mix their copies under
// the one name: the second waits for the first.
void lock_copy_directory(platform::DirectoryLock& lock) {
    if (lock.lock("", kCopyLockWaitMs)) return;
    if (errno == EWOULDBLOCK)
        fail("NETLOUPE.TMP is in use by another program, changes aborted.");
    cannot_open_copy(std::strerror(errno));
}

// A save also holds the lock of the packet's directory, from before it looks
// whether the packet is still the one it opened until the replacement is
// durable: two programs saving the same packet from different directories
// would otherwise both find it unchanged and replace it one after the other,
// the first one's changes lost without a word. The second waits, then finds
// the packet changed. Both locks are taken at once, in an order that two
// savers cannot take crosswise.
void lock_for_save(platform::DirectoryLock& lock, const std::string& packet_path, const std::string& shown_path) {
    if (lock.lock({"", platform::directory_holding(packet_path)}, kCopyLockWaitMs)) return;
    const std::string reason = std::strerror(errno);
    const bool held = errno == EWOULDBLOCK;
    if (lock.busy() == 0) {
        if (held) fail("NETLOUPE.TMP is in use by another program, changes aborted.");
        cannot_open_copy(reason);
    }
    if (held) fail("The folder of " + shown_path + " is in use by another program, changes aborted.");
    fail("Can't replace " + shown_path + " (" + reason + "), changes aborted.");
}

// NETLOUPE.TMP may be absent or an earlier copy (a regular file, which the
// new copy replaces; it is never written into, so other names of it keep
// their content). A symbolic link, a directory or another kind of file is
// refused, and so is the packet itself under that name, whose copy cannot be
// put in its own place.
void check_copy_name(const OpenPacket& packet) {
    switch (platform::name_kind(kPacketCopyName)) {
        case platform::NameKind::none: return;
        case platform::NameKind::regular_file: break;
        case platform::NameKind::symbolic_link: cannot_open_copy("Is a symbolic link");
        case platform::NameKind::directory: cannot_open_copy(std::strerror(EISDIR));
        case platform::NameKind::other: cannot_open_copy("Not a regular file");
    }
    if (packet.file.is_same_file(kPacketCopyName)) cannot_open_copy("Is the packet being saved");
}

// The complete copy takes the name NETLOUPE.TMP.
void name_copy(const OpenPacket& packet, platform::NewFile& copy) {
    check_copy_name(packet);
    // An earlier copy goes; one that cannot be removed is the reason.
    if (!platform::remove_file(kPacketCopyName) && errno != ENOENT) cannot_open_copy(std::strerror(errno));
    if (!copy.link_as(platform::resolve_path(kPacketCopyName))) cannot_open_copy(std::strerror(errno));
}

// An incomplete copy is no packet: it goes, and the old packet stays as it
// was. A packet that can no longer be read as far as it was scanned was
// shortened by another program.
// `doing` is "read" or "write", `what` the file it failed on.
[[noreturn]] void abandon_copy(const OpenPacket& packet, platform::NewFile& copy, const char* doing,
                               const std::string& what) {
    const std::string reason = std::strerror(errno);
    copy.abandon();
    if (!packet_unchanged(packet, platform::link_target_path(packet.file.path())))
        throw changed_by_another_program(packet.path);
    fail(std::string("Can't ") + doing + " " + what + " (" + reason + "), changes aborted.");
}

// Where the last record ends: its text's end, or the end of the file when the
// text runs past it (its header, read again, gives the text's length).
std::int64_t last_record_end(OpenPacket& packet, platform::NewFile& copy) {
    const IndexEntry& last = packet.index.back();
    std::uint8_t header_bytes[kHeaderSize];
    errno = 0;
    if (packet.file.read_at(last.record_start, header_bytes, kHeaderSize) != kHeaderSize) {
        if (errno == 0) errno = EIO;
        abandon_copy(packet, copy, "read", packet.file.path());
    }
    MessageHeader header;
    decode_header(header_bytes, header);
    return std::min<std::int64_t>(last.text_start + header.text_length, packet.length);
}

// Writes the kept records, then `appended`, into `new_copy`, a file without a
// name until it is complete, in the current directory; synced at the end.
void write_copy(OpenPacket& packet, ProgressReport& progress, platform::NewFile& new_copy,
                std::string_view appended = {}) {
    platform::File& file = packet.file;
    check_copy_name(packet);
    if (!new_copy.create_beside(platform::resolve_path(kPacketCopyName))) cannot_open_copy(std::strerror(errno));
    platform::File& copy = new_copy.file();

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
                    abandon_copy(packet, new_copy, "read", file.path());
                case platform::CopyFailure::write:
                    abandon_copy(packet, new_copy, "write", kPacketCopyName);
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
        const std::int64_t end = i + 1 < count ? packet.index[i + 1].record_start : last_record_end(packet, new_copy);
        if (run_end != entry.record_start) {
            copy_run();
            run_start = entry.record_start;
        }
        run_end = end;
        if (run_end - run_start >= kLargestRun) copy_run();
    }
    copy_run();
    if (!appended.empty() && !copy.write(appended.data(), appended.size()))
        abandon_copy(packet, new_copy, "write", kPacketCopyName);

    progress.finished();
    // The copy must be on the disk before it may take the packet's place.
    if (!new_copy.sync()) abandon_copy(packet, new_copy, "write", kPacketCopyName);
}

}  // namespace

Failure changed_by_another_program(const std::string& path) {
    return Failure{"Packet " + path + " was changed by another program, changes aborted.", 255,
                   FailureKind::packet_changed};
}

void write_packet_copy(OpenPacket& packet, ProgressReport& progress) {
    platform::DirectoryLock lock;
    lock_copy_directory(lock);
    platform::NewFile copy;
    write_copy(packet, progress, copy);
    name_copy(packet, copy);
}

// The copy is written without a name and named NETLOUPE.TMP once complete, so
// that a file under either name is always whole. Nothing is replaced when
// another program changed the packet since it was opened (looked at just
// before the replacement), or when the packet may not be replaced (read-only,
// or a directory the user may not write); in the second case the full copy
// stays in NETLOUPE.TMP.
void save_packet(OpenPacket& packet, ProgressReport& progress, const BeforeReplace& before_replace,
                 std::string_view appended) {
    const std::string& shown_path = packet.path;
    // A packet opened through a symbolic link is saved into the file it points to.
    const std::string packet_path = platform::link_target_path(packet.file.path());
    platform::DirectoryLock lock;
    lock_for_save(lock, packet_path, shown_path);
    platform::NewFile copy;
    write_copy(packet, progress, copy, appended);
    const std::optional<platform::FileStamp> copy_file = copy.stamp();
    // Read back from the page cache only when someone needs it: the copy
    // itself never leaves the kernel.
    std::optional<PacketIdentity> identity;
    if (before_replace && copy_file) {
        identity = identity_of_bytes(copy_file->size, [&copy](std::int64_t offset, void* buffer, std::size_t n) {
            return copy.read_back(offset, buffer, n);
        });
        if (!identity) abandon_copy(packet, copy, "read", kPacketCopyName);
    }
    name_copy(packet, copy);

    if (!platform::can_replace(packet_path)) cannot_delete(shown_path);
    // The new packet keeps the old one's permissions, as a rewrite in place would.
    platform::copy_permissions(packet_path, kPacketCopyName);

    // NETLOUPE.TMP must still be the copy itself, never a link put there meanwhile.
    if (!copy_file || !platform::name_is_file(kPacketCopyName, *copy_file))
        cannot_open_copy("Replaced by another program");
    if (!packet_unchanged(packet, packet_path)) {
        // The copy may mix old and new content: it is no packet to keep.
        platform::remove_file(kPacketCopyName);
        throw changed_by_another_program(shown_path);
    }
    if (before_replace) {
        try {
            before_replace(*identity);
        } catch (const Failure&) {
            platform::remove_file(kPacketCopyName);
            throw;
        }
    }
    packet.file.close();
    if (!platform::replace_file(kPacketCopyName, packet_path)) {
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == EBUSY)
            cannot_delete(shown_path);
        // Any other reason (a full disk on the packet's side) is named; the
        // packet and the full copy in NETLOUPE.TMP are both left as they are.
        fail("Can't replace " + shown_path + " (" + std::strerror(errno) + "), changes kept in NETLOUPE.TMP.", 255,
             FailureKind::copy_kept);
    }
}

}  // namespace packet
