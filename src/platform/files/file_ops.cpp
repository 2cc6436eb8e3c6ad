// Whole-file operations: reading one whole, existence, delete, and whether a
// file may be replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <new>
#include <utility>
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

namespace {

// Opens a file for a snapshot: a path that names a file as it is given is
// taken without resolving it, and only a regular file is opened. The
// descriptor, or -1 with errno set; `size` gets its length.
int open_snapshot(const std::string& path, std::size_t& size) {
    // A DOS path (a drive, backslashes) or a name in another case is
    // resolved; a Linux path that is there costs one stat.
    struct stat st;
    std::string linux_path = path;
    if (path.find('\\') != std::string::npos || (path.size() >= 2 && path[1] == ':') ||
        ::stat(path.c_str(), &st) != 0) {
        linux_path = resolve_path(path);
        if (::stat(linux_path.c_str(), &st) != 0) return -1;
    }
    // Judged by name first, so that a device is not even opened; then again
    // on the descriptor. O_NONBLOCK: a FIFO put there in between does not
    // hold the open up.
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int fd = ::open(linux_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    int error = 0;
    if (::fstat(fd, &st) != 0) error = errno;
    else if (!S_ISREG(st.st_mode)) error = EINVAL;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    size = static_cast<std::size_t>(st.st_size);
    return fd;
}

// Reads bytes [from, to) of the file into `data` + from: how many were read
// (fewer where the file ends sooner), or -1 with errno set for a read error.
long long read_stretch(int fd, std::uint8_t* data, std::size_t from, std::size_t to) {
    std::size_t got = from;
    while (got < to) {
        const ssize_t n = ::pread(fd, data + got, to - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;   // cut short meanwhile
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(got - from);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_file_snapshot(const std::string& path) {
    std::size_t size = 0;
    const int fd = open_snapshot(path, size);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes(std::in_place, size);
    const long long got = read_stretch(fd, bytes->data(), 0, size);
    if (got < 0) bytes.reset();   // a read error, not a shorter file
    else bytes->resize(static_cast<std::size_t>(got));
    const int error = errno;
    ::close(fd);
    errno = error;
    return bytes;
}

SnapshotReader::~SnapshotReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool SnapshotReader::open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    size_ = 0;
    fd_ = open_snapshot(path, size_);
    return fd_ >= 0;
}

long long SnapshotReader::read(std::size_t offset, std::uint8_t* into, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd_, into + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;   // cut short meanwhile
        got += static_cast<std::size_t>(r);
    }
    return static_cast<long long>(got);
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
