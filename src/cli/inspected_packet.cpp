/*
 * Turns a packet argument into an opened, scanned packet, whether it is a plain file or an entry
 * of a zip archive. packet_source() settles which of the two is meant, and its result goes to
 * open_and_scan() or, where a packet without messages is acceptable, to open_and_scan_whatever().
 * The openers return the error text, empty on success, while unreadable_text() words failures
 * caught as exceptions in the same style.
 */
#include "cli/inspected_packet.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "archive/archive_member.h"
#include "archive/packet_or_archive.h"
#include "packet/progress.h"
#include "platform/files/files.h"

namespace cli {

PacketSource packet_source(const std::string& argument, std::string& problem) {
    problem.clear();
    PacketSource source{argument, argument, false, {}, -1};
    const std::size_t colon = argument.rfind(':');
    // A file that exists under the whole argument wins, even with a colon in its name. Otherwise
    // the last colon divides it, so C:\M.ZIP:A.DAT gives the archive C:\M.ZIP and the entry A.DAT,
    // leaving the drive's colon alone.
    if (platform::file_exists(argument) || colon == std::string::npos || colon == 0) return source;
    const std::string archive = argument.substr(0, colon);
    const std::string entry = argument.substr(colon + 1);
    if (entry.empty() || !platform::file_exists(archive)) return source;   // a path with a drive, say

    const std::optional<std::vector<std::int32_t>> places = archive::archive_entries_named(archive, entry, problem);
    if (!places) {
        problem = "Can't access " + archive + " (" + problem + ")";
        // The source returned with a problem is empty, so callers have to look at `problem` before
        // using it.
        return {};
    }
    if (places->empty()) {
        std::string why;
        // Only a fruitless search asks whether the file is a zip archive at all, to tell a missing
        // entry from an unreadable archive.
        problem = archive::is_zip_archive(archive, why) ? archive + " holds no entry " + entry
                                                        : "Can't read " + archive + " (" + why + ")";
        return {};
    }
    // Names may repeat within a zip archive, and picking one of them could open the wrong packet.
    if (places->size() > 1) {
        problem = archive + " holds more than one entry named " + entry;
        return {};
    }
    return {argument, archive, true, entry, places->front()};
}

std::string open_and_scan_whatever(packet::OpenPacket& packet, const PacketSource& source,
                                   packet::RecordObserver* observer, archive::ArchiveReader* archive) {
    const std::string& shown = source.shown;
    if (source.in_archive) {
        std::string problem;
        archive::ArchiveReader own;
        // A caller's reader is used when one is given; otherwise a local one serves this call
        // alone. The entry is found by its index, not by name alone.
        const std::optional<std::vector<std::uint8_t>> bytes =
            (archive != nullptr ? *archive : own).read(source.path, source.index, source.entry, problem);
        if (!bytes) return "Can't read " + shown + " (" + problem + ")";
        if (!packet.file.open_memory(shown, *bytes)) return "Can't read " + shown + " (" + std::strerror(errno) + ")";
    } else if (!packet.file.open(source.path, platform::File::Mode::read)) {
        return "Can't access " + shown + " (" + std::strerror(errno) + ")";
    }
    const std::optional<platform::FileStamp> stamp = packet.file.stamp();
    if (!stamp) return "Can't access " + shown + " (" + std::strerror(errno) + ")";
    archive::refuse_zip_archive(packet.file, shown);
    packet.path = shown;
    packet.opened = *stamp;   // what a save checks the packet against
    packet.length = stamp->size;
    packet::ProgressReport silent;
    // An empty packet is not scanned, so the observer hears nothing, and the call still counts as
    // a success.
    if (packet.length > 0) packet::scan_packet(packet, silent, observer);
    return {};
}

// Adds one demand to open_and_scan_whatever(): the packet must hold a message. With
// `empty_is_fine` a file of 0 bytes passes, but one of 40 bytes without a message is still an
// error.
std::string open_and_scan(packet::OpenPacket& packet, const PacketSource& source, packet::RecordObserver* observer,
                          bool empty_is_fine, archive::ArchiveReader* archive) {
    if (std::string problem = open_and_scan_whatever(packet, source, observer, archive); !problem.empty())
        return problem;
    const std::string& shown = source.shown;
    // 1 to 61 bytes hold no complete record either: no packet emptied by a
    // save, but a damaged one.
    if (packet.message_count() == 0 && !(empty_is_fine && packet.length == 0)) return "No messages in packet " + shown;
    return {};
}

std::string no_such_message_text(const std::string& shown, std::uint32_t number, std::uint32_t count) {
    return shown + " has no message " + std::to_string(number) + " (it holds " + std::to_string(count) + ")";
}

std::string unreadable_text(const std::string& shown, const packet::Failure& failure) {
    // Messages of these two kinds go out as they stand; the others are put in brackets after the
    // packet's name.
    if (failure.kind == packet::FailureKind::read_error || failure.kind == packet::FailureKind::not_a_packet)
        return failure.message;
    return "Can't read " + shown + " (" + failure.message + ")";
}

std::string unreadable_text(const std::string& shown, const std::bad_alloc&) {
    return unreadable_text(shown, packet::Failure{"Out of memory"});
}

}  // namespace cli
