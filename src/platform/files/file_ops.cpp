// Whole-file operations: reading one whole, existence, delete, and whether a
// file may be replaced.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <new>
#include <thread>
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

// A file this large is read by several threads at once, each a stretch: the
// copy out of the page cache is most of what reading it costs.
constexpr std::size_t kStretchedRead = 16 * 1024 * 1024;
constexpr unsigned kMostReaders = 8;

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

SnapshotBytes::~SnapshotBytes() {
    if (data_ != nullptr) ::munmap(data_, mapped_);
}

SnapshotBytes::SnapshotBytes(SnapshotBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(other.size_), mapped_(other.mapped_) {}

SnapshotBytes& SnapshotBytes::operator=(SnapshotBytes&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) ::munmap(data_, mapped_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = other.size_;
        mapped_ = other.mapped_;
    }
    return *this;
}

std::optional<SnapshotBytes> read_file_snapshot_at_once(const std::string& path) {
    std::size_t size = 0;
    const int fd = open_snapshot(path, size);
    if (fd < 0) return std::nullopt;
    SnapshotBytes bytes;
    // Memory of its own, in large pages where the system gives them: a
    // large packet then costs a few hundred page faults, not one every 4 KB.
    bytes.mapped_ = std::max<std::size_t>(size, 1);
    void* memory = ::mmap(nullptr, bytes.mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return std::nullopt;
    }
    bytes.data_ = static_cast<std::uint8_t*>(memory);
    if (size >= kStretchedRead) ::madvise(memory, bytes.mapped_, MADV_HUGEPAGE);
    const unsigned readers =
        size < kStretchedRead ? 1 : std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMostReaders);
    std::vector<long long> got(readers, 0);
    std::vector<int> errors(readers, 0);
    const auto stretch = [&](unsigned r) {
        const std::size_t from = size / readers * r, to = r + 1 == readers ? size : size / readers * (r + 1);
        got[r] = read_stretch(fd, bytes.data_, from, to);
        if (got[r] < 0) errors[r] = errno;
    };
    std::vector<std::thread> others;
    for (unsigned r = 1; r < readers; ++r) others.emplace_back(stretch, r);
    stretch(0);
    for (std::thread& other : others) other.join();
    ::close(fd);
    // The bytes up to the first stretch that came back short: a file cut
    // short meanwhile ends there.
    for (unsigned r = 0; r < readers; ++r) {
        if (errors[r] != 0) {
            errno = errors[r];
            return std::nullopt;   // a read error, not a shorter file
        }
        const std::size_t from = size / readers * r, to = r + 1 == readers ? size : size / readers * (r + 1);
        bytes.size_ = from + static_cast<std::size_t>(got[r]);
        if (bytes.size_ < to) break;
    }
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
