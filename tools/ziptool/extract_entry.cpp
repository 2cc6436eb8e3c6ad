/*
 * Unpacks one archive entry into the current directory by way of a file that has no name until it
 * is complete. extract_entry holds the whole archive in memory, finds the entry and weighs its
 * stated size against room_for_entry before it creates anything on the disk. copy_entry then
 * streams the data across in chunks, and the entry's time and the final name follow in that order.
 * A step that fails leaves its reason in the error text and ends the work.
 */
#include "ziptool/extract_entry.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/files/file_metadata.h"
#include "platform/files/files.h"
#include "platform/files/free_space.h"
#include "platform/files/new_file.h"
#include "ziptool/zip_handles.h"

namespace ziptool {

namespace {

constexpr std::uint64_t kKeptFree = 64 * 1024 * 1024;

// Copies the entry's data, `size` bytes as the archive gives it, into `out`;
// libzip checks the CRC at the end. Data that runs on past `size` (a crafted
// size in the archive) is not written at all.
bool copy_entry(zip_t* archive, zip_uint64_t index, zip_uint64_t size, platform::File& out, std::string& error) {
    ZipFile entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        error = zip_strerror(archive);
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    zip_uint64_t written = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) {
            error = zip_file_strerror(entry.get());
            return false;
        }
        if (got == 0) return true;
        // Subtracting keeps the check free of overflow: `written` never passes `size`, so the
        // difference cannot wrap. With size 100 and 90 written, a chunk of 20 exceeds the 10 left
        // and is refused whole.
        if (static_cast<zip_uint64_t>(got) > size - written) {
            error = "the data is larger than the " + std::to_string(size) + " bytes the archive gives";
            return false;
        }
        written += static_cast<zip_uint64_t>(got);
        if (!out.write(buffer.data(), static_cast<std::size_t>(got))) {
            error = std::strerror(errno);
            return false;
        }
    }
}

}  // namespace

std::uint64_t room_for_entry(std::uint64_t free_bytes) {
    // The margin is at most half of what is free, so this cannot go below zero. With 1024 MiB
    // free, 960 may be used; with 100 MiB free the margin is 50, not 64, and 50 may be used.
    return free_bytes - std::min(kKeptFree, free_bytes / 2);
}

bool extract_entry(const std::string& archive_path, const EntryName& wanted, std::string& error,
                   std::optional<std::uint64_t> free_bytes) {
    const std::string& name = wanted.name;
    // The output path is built from this name, not from the one stored in the archive, so a
    // directory stored with the entry has no say in where the file lands.
    if (!is_plain_name(name)) {
        error = "refusing to extract to " + name + ": not a plain file name";
        return false;
    }
    const std::optional<std::string> bytes = platform::read_whole_file(archive_path);
    if (!bytes) {
        error = "can't open " + archive_path + ": " + std::strerror(errno);
        return false;
    }
    std::string open_error;
    // The archive reads from `bytes` without copying, so `bytes` is declared first and thus
    // destroyed after it.
    ZipArchive archive = open_archive_bytes(*bytes, open_error);
    if (!archive) {
        error = "can't open " + archive_path + ": " + open_error;
        return false;
    }
    const FoundEntry found = find_entry(archive.get(), wanted);
    if (found.result != FoundEntry::Result::found) {
        error = lookup_failure(found, wanted, archive_path);
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), found.index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        error = "can't read " + name + " in " + archive_path + ": " + zip_strerror(archive.get());
        return false;
    }
    if (!free_bytes) free_bytes = platform::free_space(".");
    if (!free_bytes) {
        error = "can't tell the free space of the current directory: " + std::string(std::strerror(errno));
        return false;
    }
    if (stat.size > room_for_entry(*free_bytes)) {
        error = "not enough free space for " + name + " (" + std::to_string(stat.size) + " bytes) from " +
                archive_path;
        return false;
    }

    // Written without a name beside the target and renamed over it once
    // complete, so that neither a failure nor a kill leaves half a file.
    const std::string target = "./" + name;
    platform::NewFile out;
    if (!out.create_beside(target, 64 * 1024)) {
        error = "can't create a file in the current directory: " + std::string(std::strerror(errno));
        return false;
    }
    std::string why;
    bool ok = copy_entry(archive.get(), found.index, stat.size, out.file(), why);
    // The time is set after the last write, since a later write would change it again. An entry
    // without a time skips this step.
    if (ok && (stat.valid & ZIP_STAT_MTIME) && !platform::set_modified_time(out.file(), stat.mtime)) {
        ok = false;
        why = std::strerror(errno);
    }
    if (ok && !out.replace(target)) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) error = "can't extract " + name + " from " + archive_path + ": " + why;
    return ok;
}

}  // namespace ziptool
