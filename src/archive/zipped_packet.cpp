#include "archive/zipped_packet.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/archive_member.h"
#include "archive/archiver_arguments.h"
#include "packet/failure.h"
#include "platform/files/files.h"

namespace archive {

namespace {

// " (LINE)" after a message, for an archiver's own reason when it gave one.
std::string with_reason(const std::string& text, const std::string& reason) {
    return reason.empty() ? text : text + " (" + reason + ")";
}

// Whether the archive's entry holds exactly the bytes of `file`, the unpacked
// copy in the current directory under the entry's name.
bool archive_holds(const packet::ZipOrigin& origin, const std::string& file) {
    if (origin.entry_index < 0) return false;
    const std::optional<std::string> bytes = platform::read_whole_file(file);
    std::string problem;
    ArchiveReader reader;
    const std::optional<std::vector<std::uint8_t>> entry =
        reader.read(origin.archive_path, origin.entry_index, file, problem);   // the copy is named as its entry
    return bytes && entry && std::equal(entry->begin(), entry->end(), bytes->begin(), bytes->end());
}

}  // namespace

Unpacked unpack_packet(packet::ZipOrigin& origin, const std::string& name, const ArchiverRun& run,
                       std::string& reason) {
    reason.clear();
    if (platform::file_exists(name)) return Unpacked::name_taken;
    origin.archive_stamp = platform::file_stamp(origin.archive_path);
    const int status = run("PKUNZIP.EXE", unpack_arguments(origin.archive_path, name, origin.entry_index), &reason);
    if (status == -1) return Unpacked::not_started;
    if (status != 0 || !platform::file_exists(name)) return Unpacked::failed;
    return Unpacked::yes;
}

void return_to_archive(const packet::ZipOrigin& origin, const std::string& file, bool update, bool saved,
                       const ArchiverRun& run) {
    if (update && origin.archive_stamp) {
        const std::optional<platform::FileStamp> now = platform::file_stamp(origin.archive_path);
        if (!now || !now->unchanged_since(*origin.archive_stamp)) {
            // Another program's change to the archive is not overwritten.
            if (saved)
                packet::fail(origin.archive_path + " was changed by another program, changes kept in " + file, 255,
                             packet::FailureKind::packet_changed);
            update = false;
        }
    }
    if (update) {
        std::string reason;
        const int status = run("PKZIP.EXE", update_arguments(origin.archive_path, file, origin.entry_index), &reason);
        if (status == -1) packet::fail(std::string("Error running PKZIP (") + std::strerror(errno) + ")");
        if (saved && status != 0) {
            if (archive_holds(origin, file)) {
                platform::remove_file(file);
                packet::fail(with_reason("PKZIP ended with status " + std::to_string(status) + ", but " +
                                             origin.archive_path + " already holds the changes",
                                         reason));
            }
            // The unpacked copy is then the only one holding the saved changes.
            packet::fail(
                with_reason("PKZIP could not update " + origin.archive_path + ", changes kept in " + file, reason));
        }
    }
    platform::remove_file(file);
}

}  // namespace archive
