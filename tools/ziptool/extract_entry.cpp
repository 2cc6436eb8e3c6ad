#include "ziptool/extract_entry.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files/file_metadata.h"
#include "platform/files/files.h"
#include "platform/files/new_file.h"
#include "ziptool/entry_lookup.h"
#include "ziptool/zip_handles.h"

namespace ziptool {

namespace {

// Copies the entry's data into `out`; libzip checks the CRC at the end.
bool copy_entry(zip_t* archive, zip_int64_t index, platform::File& out, std::string& error) {
    ZipFile entry(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!entry) {
        error = zip_strerror(archive);
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0) {
            error = zip_file_strerror(entry.get());
            return false;
        }
        if (got == 0) return true;
        if (!out.write(buffer.data(), static_cast<std::size_t>(got))) {
            error = std::strerror(errno);
            return false;
        }
    }
}

}  // namespace

bool extract_entry(const std::string& archive_path, const std::string& name, std::string& error) {
    if (!is_plain_name(name)) {
        error = "refusing to extract to " + name + ": not a plain file name";
        return false;
    }
    std::string open_error;
    ZipArchive archive = open_archive(platform::resolve_path(archive_path), open_error);
    if (!archive) {
        error = "can't open " + archive_path + ": " + open_error;
        return false;
    }
    const zip_int64_t index = find_entry(archive.get(), name);
    if (index < 0) {
        error = name + " not found in " + archive_path;
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        error = "can't read " + name + " in " + archive_path + ": " + zip_strerror(archive.get());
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
    bool ok = copy_entry(archive.get(), index, out.file(), why);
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
