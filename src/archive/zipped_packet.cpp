#include "archive/zipped_packet.h"

#include <cerrno>
#include <cstring>

#include "archive/archiver_arguments.h"
#include "packet/failure.h"
#include "platform/files/files.h"

namespace archive {

Unpacked unpack_packet(const packet::ZipOrigin& origin, const std::string& name, const ArchiverRun& run) {
    if (platform::file_exists(name)) return Unpacked::name_taken;
    const int status = run("PKUNZIP.EXE", unpack_arguments(origin.archive_path, name, origin.entry_index));
    if (status == -1) return Unpacked::not_started;
    if (status != 0 || !platform::file_exists(name)) return Unpacked::failed;
    return Unpacked::yes;
}

void return_to_archive(const packet::ZipOrigin& origin, const std::string& file, bool update, bool saved,
                       const ArchiverRun& run) {
    if (update) {
        const int status = run("PKZIP.EXE", update_arguments(origin.archive_path, file, origin.entry_index));
        if (status == -1) packet::fail(std::string("Error running PKZIP (") + std::strerror(errno) + ")");
        // The unpacked copy is then the only one holding the saved changes.
        if (saved && status != 0)
            packet::fail("PKZIP could not update " + origin.archive_path + ", changes kept in " + file);
    }
    platform::remove_file(file);
}

}  // namespace archive
