#include "ziptool/extract_entry.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/file_metadata.h"
#include "platform/files.h"
#include "platform/temp_file.h"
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
    ZipArchive archive = open_archive(platform::resolve_path(archive_path), ZIP_RDONLY, open_error);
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

    // Written beside the target and renamed over it at the end, so that a
    // failure never leaves half a file under the name.
    const std::string target = "./" + name;
    const std::string temp = platform::create_temp_file_beside(target);
    if (temp.empty()) {
        error = "can't create a file in the current directory: " + std::string(std::strerror(errno));
        return false;
    }
    platform::File out;
    bool ok = out.open(temp, platform::File::Mode::create);
    std::string why = ok ? "" : std::strerror(errno);
    if (ok) ok = copy_entry(archive.get(), index, out, why);
    if (ok && !(out.sync() && out.close())) {
        ok = false;
        why = std::strerror(errno);
    }
    if (ok && (stat.valid & ZIP_STAT_MTIME) && !platform::set_modified_time(temp, stat.mtime)) {
        ok = false;
        why = std::strerror(errno);
    }
    if (ok && !platform::replace_file(temp, target)) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        out.close();
        platform::remove_file(temp);
        error = "can't extract " + name + " from " + archive_path + ": " + why;
    }
    return ok;
}

}  // namespace ziptool
