// A binary file over a stdio stream with a small buffer of its own size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files/disk_sync.h"
#include "platform/files/files.h"

namespace platform {

namespace {

const char* fdopen_mode(File::Mode mode) {
    switch (mode) {
        case File::Mode::read: return "rb";
        case File::Mode::read_write: return "r+b";
        case File::Mode::create: return "wb";
        case File::Mode::append: return "ab";
    }
    return "rb";
}

int open_flags(File::Mode mode) {
    // O_CLOEXEC: the descriptor is not handed on to child programs such as
    // PKZIP. O_NOCTTY: a terminal named by mistake never becomes ours.
    // O_NONBLOCK, for the modes that read, only while opening: a FIFO without
    // a writer never makes the open wait (it is refused, or cleared again
    // before use). Creating and appending wait for a FIFO's reader as usual.
    const int always = O_CLOEXEC | O_NOCTTY;
    switch (mode) {
        case File::Mode::read: return O_RDONLY | O_NONBLOCK | always;
        case File::Mode::read_write: return O_RDWR | O_NONBLOCK | always;
        case File::Mode::create: return O_WRONLY | O_CREAT | O_TRUNC | always;
        case File::Mode::append: return O_WRONLY | O_CREAT | O_APPEND | always;
    }
    return O_RDONLY | always;
}

// Why a file of this kind may not be opened in `mode`: 0 when it may.
// Reading takes regular files only: a FIFO or a device such as /dev/zero
// would block or never end. A directory is no file in any mode.
int refusal_for(mode_t kind, File::Mode mode) {
    if (S_ISDIR(kind)) return EISDIR;
    if (mode == File::Mode::read && !S_ISREG(kind)) return EINVAL;
    return 0;
}

int close_keeping_errno(int fd, int error) {
    ::close(fd);
    errno = error;
    return -1;
}

// The descriptor of `linux_path` opened in `mode`, or -1 with errno set.
int open_checked(const std::string& linux_path, File::Mode mode) {
    // Judged by name first, so that a device is not even opened (opening
    // some has effects of its own); then again on the descriptor, which is
    // what counts should the name have been changed in between.
    struct stat st;
    if (::stat(linux_path.c_str(), &st) == 0) {
        if (const int refusal = refusal_for(st.st_mode, mode)) {
            errno = refusal;
            return -1;
        }
    }
    const int fd = ::open(linux_path.c_str(), open_flags(mode), 0666);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0) return close_keeping_errno(fd, errno);
    if (const int refusal = refusal_for(st.st_mode, mode)) return close_keeping_errno(fd, refusal);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ((flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        return close_keeping_errno(fd, errno);
    return fd;
}

FileStamp stamp_of(const struct stat& st) {
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = st.st_size;
    stamp.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    stamp.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    stamp.mode = static_cast<std::uint32_t>(st.st_mode);
    return stamp;
}

}  // namespace

int open_for_reading(const std::string& path) { return open_checked(resolve_path(path), File::Mode::read); }

void close_descriptor(int fd) {
    if (fd >= 0) ::close(fd);
}

File::~File() { close(); }

File::File(File&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)), path_(std::move(other.path_)), mode_(other.mode_) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        stream_ = std::exchange(other.stream_, nullptr);
        path_ = std::move(other.path_);
        mode_ = other.mode_;
    }
    return *this;
}

bool File::open(const std::string& path, Mode mode, std::size_t buffer_size) {
    close();
    const std::string linux_path = resolve_path(path);
    const int fd = open_checked(linux_path, mode);
    return fd >= 0 && open_descriptor(fd, mode, linux_path, buffer_size);
}

bool File::open_descriptor(int fd, Mode mode, const std::string& path, std::size_t buffer_size) {
    close();
    std::FILE* stream = ::fdopen(fd, fdopen_mode(mode));
    if (stream == nullptr) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    if (buffer_size > 0) std::setvbuf(stream, nullptr, _IOFBF, buffer_size);
    stream_ = stream;
    path_ = path;
    mode_ = mode;
    return true;
}

int File::descriptor() const { return stream_ == nullptr ? -1 : ::fileno(stream_); }

bool File::close() {
    if (stream_ == nullptr) return true;
    const bool ok = std::fclose(stream_) == 0;
    stream_ = nullptr;
    return ok;
}

std::size_t File::read(void* buffer, std::size_t n) {
    if (stream_ == nullptr || n == 0) return 0;
    return std::fread(buffer, 1, n, stream_);
}

std::size_t File::read_at(std::int64_t offset, void* buffer, std::size_t n) {
    if (stream_ == nullptr || offset < 0) return 0;
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(::fileno(stream_), static_cast<char*>(buffer) + got, n - got,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) errno = 0;   // the end of the file, no error (an interrupted call may have set it)
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

bool File::write(const void* buffer, std::size_t n) {
    if (stream_ == nullptr) return false;
    if (n == 0) return true;
    return std::fwrite(buffer, 1, n, stream_) == n;
}

bool File::seek(std::int64_t offset) {
    return stream_ != nullptr && offset >= 0 && ::fseeko(stream_, offset, SEEK_SET) == 0;
}

bool File::seek_relative(std::int64_t offset) {
    return stream_ != nullptr && ::fseeko(stream_, offset, SEEK_CUR) == 0;
}

std::int64_t File::tell() const { return stream_ == nullptr ? -1 : ::ftello(stream_); }

std::int64_t File::length() const {
    if (stream_ == nullptr) return -1;
    // Data still in the buffer counts too.
    if (mode_ != Mode::read) std::fflush(stream_);
    struct stat st;
    if (::fstat(::fileno(stream_), &st) != 0) return -1;
    return st.st_size;
}

bool File::sync() {
    if (stream_ == nullptr) return false;
    return std::fflush(stream_) == 0 && sync_file_data(::fileno(stream_));
}

std::optional<FileStamp> File::stamp() const {
    struct stat st;
    if (stream_ == nullptr || ::fstat(::fileno(stream_), &st) != 0) return std::nullopt;
    return stamp_of(st);
}

bool File::is_same_file(const std::string& path) const {
    struct stat mine, theirs;
    if (stream_ == nullptr || ::fstat(::fileno(stream_), &mine) != 0) return false;
    if (::stat(resolve_path(path).c_str(), &theirs) != 0) return false;
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

std::optional<FileStamp> file_stamp(const std::string& path) {
    struct stat st;
    if (::stat(resolve_path(path).c_str(), &st) != 0) return std::nullopt;
    return stamp_of(st);
}

}  // namespace platform
