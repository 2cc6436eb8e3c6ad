// Directory search by DOS pattern, giving what a DOS search gives per entry.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "platform/files/files.h"
#include "platform/system/ascii_case.h"

namespace platform {

namespace {

// DOS time and date of a modification time, in local time. DOS dates run from
// 1980 to 2107; times outside are held at those ends.
void set_dos_stamp(DirEntry& entry, std::time_t modified) {
    std::tm local{};
    // A time that cannot be converted leaves the entry's date and time as they were.
    if (::localtime_r(&modified, &local) == nullptr) return;
    int year = local.tm_year + 1900;
    if (year < 1980) {
        // Year 0, month 1, day 1, which is 1 January 1980.
        entry.dos_date = (1 << 5) | 1;
        entry.dos_time = 0;
        return;
    }
    if (year > 2107) {
        year = 2107;
        local.tm_mon = 11;
        local.tm_mday = 31;
        local.tm_hour = 23;
        local.tm_min = 59;
        local.tm_sec = 58;
    }
    // Years since 1980 start at bit 9, the month at bit 5, the day at bit 0: 15 March 2024 is 44 *
    // 512 + 3 * 32 + 15 = 22639.
    entry.dos_date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    // Seconds are stored halved in five bits. A leap second (60) is held at 59, so the field never
    // passes 29.
    entry.dos_time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                                (std::min(local.tm_sec, 59) / 2));
}

}  // namespace

// Entries come in the order readdir gives them, and a directory that cannot be opened gives an
// empty list. `wanted` sees the name as it is on disk, before it is put in upper case.
std::vector<DirEntry> list_files(const std::string& directory, const std::function<bool(std::string_view)>& wanted,
                                 std::vector<std::string>* not_regular) {
    std::vector<DirEntry> found;
    const std::string linux_dir = resolve_path(directory);
    DIR* dir = ::opendir(linux_dir.c_str());
    if (dir == nullptr) return found;
    const int dir_fd = ::dirfd(dir);

    while (const dirent* ent = ::readdir(dir)) {
        const std::string_view name = ent->d_name;
        if (name == "." || name == ".." || !wanted(name)) continue;
        struct stat st;
        // Flags of 0 follow symbolic links, so a link to a regular file is listed with its
        // target's size and time; a dangling link fails here and is skipped.
        if (::fstatat(dir_fd, ent->d_name, &st, 0) != 0) continue;
        if (!S_ISREG(st.st_mode)) {
            if (not_regular != nullptr) not_regular->push_back(ascii_upper(name));
            continue;
        }
        DirEntry entry;
        entry.name = ascii_upper(name);
        entry.size = st.st_size;
        entry.modified = st.st_mtime;
        set_dos_stamp(entry, st.st_mtime);
        found.push_back(std::move(entry));
    }
    ::closedir(dir);
    return found;
}

std::vector<DirEntry> find_files(const std::string& directory, const std::string& pattern) {
    std::vector<DirEntry> found =
        list_files(directory, [&pattern](std::string_view name) { return wildcard_match(pattern, std::string(name)); });
    // Names that differ only in case on disk are equal here; both stay in the list, in no fixed
    // order between them.
    std::sort(found.begin(), found.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return found;
}

}  // namespace platform
