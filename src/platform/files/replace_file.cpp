// Putting a finished file in place of another in one atomic, durable step,
// also when the two lie on different file systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/descriptor_writes.h"
#include "platform/files/disk_sync.h"
#include "platform/files/files.h"
#include "platform/files/new_file.h"
#include "platform/files/path_parts.h"
#include "platform/files/rename_over.h"

namespace platform {

namespace {

bool copy_contents(int from_fd, int to_fd) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(from_fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        if (!write_all(to_fd, buffer.data(), static_cast<std::size_t>(got))) return false;
    }
}

// rename() cannot cross file systems: copy `from` into a new file beside `to`
// that has no name until it is complete and synced (so that a kill during
// the copy leaves nothing there), and rename that over `to`. (The directory
// syncs below are best effort: by then the rename cannot be taken back.)
bool replace_across_file_systems(const std::string& from, const std::string& to) {
    const int from_fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (from_fd < 0) return false;
    struct stat st;
    NewFile copy;
    bool ok = ::fstat(from_fd, &st) == 0 && copy.create_beside(to) &&
              copy_contents(from_fd, copy.file().descriptor()) &&
              ::fchmod(copy.file().descriptor(), st.st_mode & 07777) == 0 && copy.replace(to);
    const int saved = errno;
    ::close(from_fd);
    if (!ok) {
        errno = saved;
        return false;
    }
    // `to` holds the new content now; a source left behind is only clutter.
    ::unlink(from.c_str());
    sync_directory(directory_of(from));
    return true;
}

}  // namespace

bool replace_file(const std::string& from, const std::string& to) {
    const std::string from_path = resolve_path(from);
    const std::string to_path = resolve_path(to);
    if (rename_over(from_path, to_path)) return true;
    if (errno != EXDEV) return false;
    return replace_across_file_systems(from_path, to_path);
}

}  // namespace platform
