#include "ziptool/update_entry.h"

#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/files/file_metadata.h"
#include "platform/files/files.h"
#include "platform/files/new_file.h"
#include "ziptool/archive_splice.h"
#include "ziptool/dos_time.h"
#include "ziptool/entry_lookup.h"
#include "ziptool/zip_handles.h"

namespace ziptool {

namespace {

std::string system_error() { return std::strerror(errno); }

// The entry the file goes into, and the name it has afterwards.
struct Target {
    zip_int64_t index = -1;   // -1: a new entry
    std::string name;
    bool rename = false;      // the entry is to be renamed to `name` when stored otherwise
};

// The file put in: its bytes, read whole once (so that the bytes put in are
// the ones whose time was compared), its modification time and its mode.
struct WholeFile {
    std::string bytes;
    std::int64_t modified_seconds = 0;
    std::uint32_t mode = 0;
};

// Puts the file into the opened archive as the target entry. False with
// `error` on failure.
bool put_file(zip_t* archive, const WholeFile& file, const Target& target, std::string& error) {
    const std::int64_t file_seconds = file.modified_seconds;
    // The file's bytes outlive the archive's commit.
    zip_source_t* source = zip_source_buffer(archive, file.bytes.data(), file.bytes.size(), 0);
    if (source == nullptr) {
        error = zip_strerror(archive);
        return false;
    }
    zip_int64_t index = target.index;
    if (index >= 0) {
        if (zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0) != 0) {
            zip_source_free(source);
            error = zip_strerror(archive);
            return false;
        }
        const char* stored = zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
        if (target.rename && stored != nullptr && target.name != stored &&
            zip_file_rename(archive, static_cast<zip_uint64_t>(index), target.name.c_str(), 0) != 0) {
            error = zip_strerror(archive);
            return false;
        }
    } else {
        index = zip_file_add(archive, target.name.c_str(), source, 0);
        if (index < 0) {
            zip_source_free(source);
            error = zip_strerror(archive);
            return false;
        }
    }
    // Time and Unix mode as an entry made from the file on the disk has them.
    if (zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), static_cast<time_t>(file_seconds), 0) != 0 ||
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         file.mode << 16) != 0) {
        error = zip_strerror(archive);
        return false;
    }
    return true;
}

// Whether the entry at `index` already holds exactly `bytes` (an entry that
// cannot be read does not).
bool entry_holds(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const std::string& bytes) {
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size != bytes.size()) return false;
    ZipFile entry(zip_fopen_index(archive, index, 0));
    if (!entry) return false;
    std::vector<char> chunk(64 * 1024);
    std::size_t at = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), chunk.data(), chunk.size());
        if (got < 0) return false;
        if (got == 0) return at == bytes.size();
        const auto n = static_cast<std::size_t>(got);
        if (n > bytes.size() - at || bytes.compare(at, n, chunk.data(), n) != 0) return false;
        at += n;
    }
}

// The archive `old_bytes` (a new one when `archive_exists` is false) with the
// file put in, as the archive library rewrites it, built in memory. Nothing
// with `error` on failure.
std::optional<std::string> rewritten_archive(const std::string& old_bytes, bool archive_exists,
                                             const WholeFile& file, const Target& target, std::string& error) {
    zip_error_t code;
    zip_error_init(&code);
    // The library is given a copy of its own to free: when it appends to an
    // archive in a buffer it may free the buffer it was handed, whoever owns it.
    void* copy = old_bytes.empty() ? nullptr : std::malloc(old_bytes.size());
    if (!old_bytes.empty() && copy == nullptr) {
        error = std::strerror(ENOMEM);
        return std::nullopt;
    }
    if (copy != nullptr) std::memcpy(copy, old_bytes.data(), old_bytes.size());
    zip_source_t* buffer = zip_source_buffer_create(copy, old_bytes.size(), 1, &code);
    if (buffer == nullptr) std::free(copy);
    zip_t* opened =
        buffer != nullptr ? zip_open_from_source(buffer, archive_exists ? 0 : ZIP_CREATE | ZIP_TRUNCATE, &code) : nullptr;
    if (opened == nullptr) {
        error = std::string(archive_exists ? "not a usable zip archive: " : "") + zip_error_strerror(&code);
        zip_error_fini(&code);
        if (buffer != nullptr) zip_source_free(buffer);
        return std::nullopt;
    }
    zip_error_fini(&code);
    zip_source_keep(buffer);   // still ours once the archive is closed
    ZipArchive archive(opened);
    std::optional<std::string> bytes;
    if (put_file(archive.get(), file, target, error)) {
        if (commit_archive(archive, error) && zip_source_open(buffer) == 0) {
            std::string data;
            char chunk[64 * 1024];
            zip_int64_t got;
            while ((got = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
                data.append(chunk, static_cast<std::size_t>(got));
            if (got == 0)
                bytes = std::move(data);
            else
                error = zip_error_strerror(zip_source_error(buffer));
            zip_source_close(buffer);
        } else if (error.empty()) {
            error = zip_error_strerror(zip_source_error(buffer));
        }
    }
    archive.reset();
    zip_source_free(buffer);
    if (!bytes && error.empty()) error = "the archive library gave no archive back";
    return bytes;
}

// The file as an archive of its one entry, as the archive library writes one.
std::optional<std::string> one_entry_archive(const WholeFile& file, const std::string& name, std::string& error) {
    return rewritten_archive("", false, file, Target{-1, name}, error);
}

// The archive with the file put in, every other entry's bytes kept, when the
// archive is of the plain form the splice handles (nothing, `error` empty,
// when it is not). `count` is the entries as the archive library counts them.
std::optional<std::string> spliced_archive(const std::string& old_bytes, const Target& target, zip_int64_t count,
                                           const WholeFile& file, std::string& error) {
    const std::optional<ArchiveLayout> layout = read_layout(old_bytes);
    if (!layout || static_cast<zip_int64_t>(layout->records.size()) != count) return std::nullopt;
    const std::optional<std::string> entry = one_entry_archive(file, target.name, error);
    if (!entry) return std::nullopt;
    return splice_entry(old_bytes, static_cast<long>(target.index), *entry);
}

}  // namespace

UpdateResult update_entry(const std::string& archive_path, const std::string& file_path, std::string& error,
                          std::optional<std::uint64_t> index) {
    const std::string name = base_name(file_path);
    // Read whole, once, and put in from memory: only a regular file is read
    // (a FIFO or a device is refused), and a read error is told as such.
    if (!is_plain_name(name)) {
        error = "can't open " + file_path + ": not a file name";
        return UpdateResult::failed;
    }
    platform::FileStamp stamp;
    std::optional<std::string> file_bytes = platform::read_whole_file(file_path, &stamp);
    if (!file_bytes) {
        error = "can't read " + file_path + ": " + system_error();
        return UpdateResult::failed;
    }
    const WholeFile file{std::move(*file_bytes), stamp.modified_ns / 1000000000, stamp.mode};
    const std::int64_t file_seconds = file.modified_seconds;
    const std::string archive = platform::resolve_path(archive_path);
    const bool archive_exists = platform::file_exists(archive);
    if (!archive_exists && index) {
        error = "can't open " + archive_path + ": " + std::strerror(ENOENT);
        return UpdateResult::failed;
    }

    const std::optional<std::string> old_bytes = archive_exists ? platform::read_whole_file(archive) : std::string();
    if (!old_bytes) {
        error = "can't read " + archive_path + ": " + system_error();
        return UpdateResult::failed;
    }

    // The new archive's bytes, when they can be made by splicing the file into
    // the old ones; otherwise the archive library rewrites a copy. An entry
    // found by its name takes the name of the file; one named by its place
    // keeps its own, so that it cannot come to share the other's name.
    Target target{-1, name, index == std::nullopt};
    std::optional<std::string> spliced;
    std::string why;
    if (archive_exists) {
        ZipArchive old = open_archive_bytes(*old_bytes, why);
        if (!old) {
            error = archive_path + ": not a usable zip archive: " + why;
            return UpdateResult::failed;
        }
        const EntryName wanted{name, index};
        const FoundEntry found = find_entry(old.get(), wanted);
        if (found.result == FoundEntry::Result::ambiguous || (index && found.result != FoundEntry::Result::found)) {
            error = lookup_failure(found, wanted, archive_path);
            return UpdateResult::failed;
        }
        if (found.result == FoundEntry::Result::found) {
            target.index = static_cast<zip_int64_t>(found.index);
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(old.get(), found.index, ZIP_FL_ENC_RAW, &stat) != 0 || stat.name == nullptr) {
                error = archive_path + ": " + zip_strerror(old.get());
                return UpdateResult::failed;
            }
            // Both times in the two-second steps an entry keeps. An entry
            // named by its place is the one the caller unpacked and changed:
            // it is replaced whatever the times say (a second save within the
            // same two seconds, an entry stamped by a clock that runs ahead).
            if (!index && (stat.valid & ZIP_STAT_MTIME) && dos_rounded(file_seconds) <= stat.mtime)
                return UpdateResult::up_to_date;
            // An entry that holds the file's bytes already (a packet viewed
            // and not changed) is left byte for byte: the archive has them.
            if (index && entry_holds(old.get(), found.index, stat, file.bytes)) return UpdateResult::updated;
            if (!target.rename) target.name = stat.name;
        }
        spliced = spliced_archive(*old_bytes, target, zip_get_num_entries(old.get(), 0), file, why);
        if (!spliced && !why.empty()) {
            error = archive_path + ": can't add " + name + ": " + why;
            return UpdateResult::failed;
        }
    }

    // The new archive is made in memory, spliced or rewritten by the archive
    // library, and written beside the old one as a file without a name that
    // takes the archive's name in one rename only when complete and synced:
    // a kill at any moment leaves the old archive or the new one, nothing else.
    std::string new_bytes;
    if (spliced) {
        new_bytes = std::move(*spliced);
    } else {
        std::optional<std::string> rewritten =
            rewritten_archive(*old_bytes, archive_exists, file, target, why);
        if (!rewritten) {
            error = archive_path + ": can't add " + name + ": " + why;
            return UpdateResult::failed;
        }
        new_bytes = std::move(*rewritten);
    }
    platform::NewFile out;
    if (!(out.create_beside(archive) && out.file().write(new_bytes.data(), new_bytes.size()) &&
          (!archive_exists || platform::copy_permissions(archive, out.file())) && out.replace(archive))) {
        error = "can't replace " + archive_path + ": " + system_error();
        return UpdateResult::failed;
    }
    return UpdateResult::updated;
}

}  // namespace ziptool
