// Whole-file operations: reading one whole, existence, delete, and whether a
// file may be replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/path_parts.h"

namespace platform {

std::optional<std::string> read_whole_file(const std::string& path, FileStamp* stamp) {
    File in;
    if (!in.open(path, File::Mode::read)) return std::nullopt;
    if (stamp != nullptr) {
        const std::optional<FileStamp> got = in.stamp();
        if (!got) return std::nullopt;
        *stamp = *got;
    }
    std::string bytes;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        errno = 0;
        const std::size_t got = in.read_at(static_cast<std::int64_t>(bytes.size()), buffer.data(), buffer.size());
        if (got == 0) {
            if (errno != 0) return std::nullopt;   // a read error, not the end
            break;
        }
        bytes.append(buffer.data(), got);
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> read_file_snapshot(const std::string& path) {
    // A DOS path (a drive, backslashes) or a name in another case is
    // resolved; a Linux path that is there costs one stat.
    struct stat st;
    std::string linux_path = path;
    if (path.find('\\') != std::string::npos || (path.size() >= 2 && path[1] == ':') ||
        ::stat(path.c_str(), &st) != 0) {
        linux_path = resolve_path(path);
        if (::stat(linux_path.c_str(), &st) != 0) return std::nullopt;
    }
    // Judged by name first, so that a device is not even opened; then again
    // on the descriptor. O_NONBLOCK: a FIFO put there in between does not
    // hold the open up.
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    const int fd = ::open(linux_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    if (::fstat(fd, &st) != 0) {
        // errno says why
    } else if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
    } else {
        bytes.emplace(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < bytes->size()) {
            const ssize_t n = ::pread(fd, bytes->data() + got, bytes->size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                bytes.reset();   // a read error, not a shorter file
                break;
            }
            if (n == 0) {
                bytes->resize(got);   // cut short meanwhile
                break;
            }
            got += static_cast<std::size_t>(n);
        }
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return bytes;
}

bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(resolve_path(path).c_str(), &st) == 0;
}

bool remove_file(const std::string& path) { return ::unlink(resolve_path(path).c_str()) == 0; }

NameKind name_kind(const std::string& path) {
    struct stat st;
    if (::lstat(resolve_path(path).c_str(), &st) != 0) return NameKind::none;
    if (S_ISREG(st.st_mode)) return NameKind::regular_file;
    if (S_ISLNK(st.st_mode)) return NameKind::symbolic_link;
    if (S_ISDIR(st.st_mode)) return NameKind::directory;
    return NameKind::other;
}

bool name_is_file(const std::string& path, const FileStamp& stamp) {
    struct stat st;
    return ::lstat(resolve_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<std::uint64_t>(st.st_dev) == stamp.device && static_cast<std::uint64_t>(st.st_ino) == stamp.inode;
}

std::string link_target_path(const std::string& path) {
    const std::string linux_path = resolve_path(path);
    char* target = ::realpath(linux_path.c_str(), nullptr);
    if (target == nullptr) return linux_path;
    std::string result(target);
    std::free(target);
    return result;
}

std::string directory_holding(const std::string& path) { return directory_of(resolve_path(path)); }

bool can_replace(const std::string& path) {
    const std::string linux_path = resolve_path(path);
    const auto stamp = file_stamp(linux_path);
    if (!stamp || stamp->read_only) return false;
    // access() lets root write anywhere, but it still reports a read-only
    // file system; the file's own bits were judged above for that reason.
    return ::access(directory_of(linux_path).c_str(), W_OK | X_OK) == 0;
}

}  // namespace platform
