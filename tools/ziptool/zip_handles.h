// libzip's archive and entry handles, released when they go out of scope. An
// archive that is not committed with commit_archive is discarded unchanged.
#pragma once

#include <zip.h>

#include <memory>
#include <string>

namespace ziptool {

struct DiscardArchive {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct CloseEntry {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

using ZipArchive = std::unique_ptr<zip_t, DiscardArchive>;
using ZipFile = std::unique_ptr<zip_file_t, CloseEntry>;

// Opens the archive held in `bytes`, which must outlive it, for reading;
// empty with libzip's text for the error in `error` on failure. Archives and
// packets are read whole (platform::read_whole_file) and handed to libzip in
// memory, so that a failing read is told by its own reason (libzip turns a
// read that fails after part of its bytes into "Premature end of file").
ZipArchive open_archive_bytes(const std::string& bytes, std::string& error);

// Writes the archive's changes (zip_close); false with `error` on failure,
// when the archive is discarded.
bool commit_archive(ZipArchive& archive, std::string& error);

}  // namespace ziptool
