#include "ziptool/update_entry.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/file_metadata.h"
#include "platform/files.h"
#include "platform/temp_file.h"
#include "ziptool/archive_splice.h"
#include "ziptool/dos_time.h"
#include "ziptool/entry_lookup.h"
#include "ziptool/zip_handles.h"

namespace ziptool {

namespace {

std::string system_error() { return std::strerror(errno); }

bool copy_file(const std::string& from, const std::string& to) {
    platform::File in, out;
    if (!in.open(from, platform::File::Mode::read) || !out.open(to, platform::File::Mode::create)) return false;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const std::size_t got = in.read(buffer.data(), buffer.size());
        if (got == 0) break;
        if (!out.write(buffer.data(), got)) return false;
    }
    return out.close();
}

bool sync_file(const std::string& path) {
    platform::File file;
    return file.open(path, platform::File::Mode::read) && file.sync();
}

// Puts the file into the opened archive: replaced, renamed to `name` if it
// was stored otherwise, or added. False when it is up to date (`error` empty)
// or on failure.
bool put_file(zip_t* archive, const std::string& file, const std::string& name, std::int64_t file_seconds,
              std::string& error) {
    zip_int64_t index = find_entry(archive, name);
    if (index >= 0) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
            error = zip_strerror(archive);
            return false;
        }
        // Both times in the two-second steps an entry keeps.
        if ((stat.valid & ZIP_STAT_MTIME) && dos_rounded(file_seconds) <= stat.mtime) return false;
    }
    zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
    if (source == nullptr) {
        error = zip_strerror(archive);
        return false;
    }
    if (index >= 0) {
        if (zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0) != 0) {
            zip_source_free(source);
            error = zip_strerror(archive);
            return false;
        }
        const char* stored = zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
        if (stored != nullptr && name != stored &&
            zip_file_rename(archive, static_cast<zip_uint64_t>(index), name.c_str(), 0) != 0) {
            error = zip_strerror(archive);
            return false;
        }
    } else {
        index = zip_file_add(archive, name.c_str(), source, 0);
        if (index < 0) {
            zip_source_free(source);
            error = zip_strerror(archive);
            return false;
        }
    }
    if (zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), static_cast<time_t>(file_seconds), 0) != 0) {
        error = zip_strerror(archive);
        return false;
    }
    return true;
}

// Builds the new archive in `temp`, a copy of the old one, and commits it there.
UpdateResult update_copy(const std::string& temp, bool archive_exists, const std::string& file,
                         const std::string& name, std::int64_t file_seconds, std::string& error) {
    std::string why;
    ZipArchive archive = open_archive(temp, archive_exists ? 0 : ZIP_CREATE | ZIP_TRUNCATE, why);
    if (!archive) {
        error = "not a usable zip archive: " + why;
        return UpdateResult::failed;
    }
    if (!put_file(archive.get(), file, name, file_seconds, why)) {
        if (why.empty()) return UpdateResult::up_to_date;
        error = "can't add " + name + ": " + why;
        return UpdateResult::failed;
    }
    if (!commit_archive(archive, why)) {
        error = "can't write: " + why;
        return UpdateResult::failed;
    }
    return UpdateResult::updated;
}

// The whole of a file, or nothing with errno set.
std::optional<std::string> read_whole(const std::string& path) {
    platform::File in;
    if (!in.open(path, platform::File::Mode::read)) return std::nullopt;
    std::string bytes;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const std::size_t got = in.read(buffer.data(), buffer.size());
        if (got == 0) break;
        bytes.append(buffer.data(), got);
    }
    if (!in.close()) return std::nullopt;
    return bytes;
}

bool write_whole(const std::string& path, const std::string& bytes) {
    platform::File out;
    return out.open(path, platform::File::Mode::create) && out.write(bytes.data(), bytes.size()) && out.close();
}

// The file as an archive of its one entry, as the archive library writes
// one, built in memory.
std::optional<std::string> one_entry_archive(const std::string& file, const std::string& name,
                                             std::int64_t file_seconds, std::string& error) {
    zip_error_t code;
    zip_error_init(&code);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &code);
    zip_t* opened = buffer != nullptr ? zip_open_from_source(buffer, ZIP_TRUNCATE, &code) : nullptr;
    if (opened == nullptr) {
        error = zip_error_strerror(&code);
        zip_error_fini(&code);
        if (buffer != nullptr) zip_source_free(buffer);
        return std::nullopt;
    }
    zip_error_fini(&code);
    zip_source_keep(buffer);   // still ours once the archive is closed
    ZipArchive archive(opened);
    std::optional<std::string> bytes;
    if (put_file(archive.get(), file, name, file_seconds, error) && commit_archive(archive, error) &&
        zip_source_open(buffer) == 0) {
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
    archive.reset();
    zip_source_free(buffer);
    return bytes;
}

// The archive with the file put in, every other entry's bytes kept, when the
// archive is of the plain form the splice handles. `index` is the entry the
// file replaces (-1: added), `count` the entries as the archive library
// counts them.
std::optional<std::string> spliced_archive(const std::string& archive, zip_int64_t index, zip_int64_t count,
                                           const std::string& file, const std::string& name,
                                           std::int64_t file_seconds, std::string& error) {
    const std::optional<std::string> old_bytes = read_whole(archive);
    if (!old_bytes) return std::nullopt;
    const std::optional<ArchiveLayout> layout = read_layout(*old_bytes);
    if (!layout || static_cast<zip_int64_t>(layout->records.size()) != count) return std::nullopt;
    const std::optional<std::string> entry = one_entry_archive(file, name, file_seconds, error);
    if (!entry) return std::nullopt;
    return splice_entry(*old_bytes, static_cast<long>(index), *entry);
}

}  // namespace

UpdateResult update_entry(const std::string& archive_path, const std::string& file_path, std::string& error) {
    const std::string name = base_name(file_path);
    const std::string file = platform::resolve_path(file_path);
    const std::optional<platform::FileStamp> stamp = platform::file_stamp(file);
    if (!stamp || !is_plain_name(name)) {
        error = "can't open " + file_path + ": " + (stamp ? "not a file name" : system_error());
        return UpdateResult::failed;
    }
    const std::int64_t file_seconds = stamp->modified_ns / 1000000000;
    const std::string archive = platform::resolve_path(archive_path);
    const bool archive_exists = platform::file_exists(archive);

    // The new archive's bytes, when they can be made by splicing the file into
    // the old ones; otherwise the archive library rewrites a copy.
    std::optional<std::string> spliced;
    std::string why;
    if (archive_exists) {
        ZipArchive old = open_archive(archive, ZIP_RDONLY, why);
        if (!old) {
            error = archive_path + ": not a usable zip archive: " + why;
            return UpdateResult::failed;
        }
        const zip_int64_t index = find_entry(old.get(), name);
        if (index >= 0) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(old.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
                error = archive_path + ": " + zip_strerror(old.get());
                return UpdateResult::failed;
            }
            // Both times in the two-second steps an entry keeps.
            if ((stat.valid & ZIP_STAT_MTIME) && dos_rounded(file_seconds) <= stat.mtime)
                return UpdateResult::up_to_date;
        }
        spliced = spliced_archive(archive, index, zip_get_num_entries(old.get(), 0), file, name, file_seconds, why);
        if (!spliced && !why.empty()) {
            error = archive_path + ": can't add " + name + ": " + why;
            return UpdateResult::failed;
        }
    }

    // The work is done on a copy beside the archive, which takes the
    // archive's name only when it is complete and synced.
    const std::string temp = platform::create_temp_file_beside(archive);
    if (temp.empty()) {
        error = "can't create a file beside " + archive_path + ": " + system_error();
        return UpdateResult::failed;
    }
    UpdateResult result = UpdateResult::updated;
    if (spliced) {
        if (!write_whole(temp, *spliced) || !platform::copy_permissions(archive, temp)) {
            error = "can't write beside " + archive_path + ": " + system_error();
            result = UpdateResult::failed;
        }
    } else if (archive_exists && !(copy_file(archive, temp) && platform::copy_permissions(archive, temp))) {
        error = "can't copy " + archive_path + ": " + system_error();
        result = UpdateResult::failed;
    } else {
        result = update_copy(temp, archive_exists, file, name, file_seconds, why);
        if (result == UpdateResult::failed) error = archive_path + ": " + why;
    }
    if (result == UpdateResult::updated && !(sync_file(temp) && platform::replace_file(temp, archive))) {
        error = "can't replace " + archive_path + ": " + system_error();
        result = UpdateResult::failed;
    }
    if (result != UpdateResult::updated) platform::remove_file(temp);
    return result;
}

}  // namespace ziptool
