#include "platform/files/file_metadata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/files/files.h"

namespace platform {

bool set_modified_time(const std::string& path, std::int64_t seconds) {
    struct timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_sec = static_cast<time_t>(seconds);
    return ::utimensat(AT_FDCWD, resolve_path(path).c_str(), times, 0) == 0;
}

bool copy_permissions(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::stat(resolve_path(from).c_str(), &st) != 0) return false;
    const std::string target = resolve_path(to);
    // The owner too, where we may give it (root saving a user's file); before
    // chmod, since chown clears the set-id bits. Others keep their own.
    [[maybe_unused]] const int owner_kept = ::chown(target.c_str(), st.st_uid, st.st_gid);
    return ::chmod(target.c_str(), st.st_mode & 07777) == 0;
}

bool copy_permissions(const std::string& from, File& to) {
    struct stat st {};
    if (::stat(resolve_path(from).c_str(), &st) != 0 || !to.is_open()) return false;
    [[maybe_unused]] const int owner_kept = ::fchown(to.descriptor(), st.st_uid, st.st_gid);
    return ::fchmod(to.descriptor(), st.st_mode & 07777) == 0;
}

bool set_modified_time(File& file, std::int64_t seconds) {
    struct timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_sec = static_cast<time_t>(seconds);
    // Written data still in the stream would move the time again when flushed.
    return file.is_open() && file.sync() && ::futimens(file.descriptor(), times) == 0;
}

}  // namespace platform
