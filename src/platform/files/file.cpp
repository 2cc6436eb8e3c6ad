// A binary file over a stdio stream with a small buffer of its own size.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files/disk_sync.h"
#include "platform/files/files.h"

namespace platform {

namespace {

const char* fopen_mode(File::Mode mode) {
    // "e": the descriptor is not handed on to child programs such as PKZIP.
    switch (mode) {
        case File::Mode::read: return "rbe";
        case File::Mode::read_write: return "r+be";
        case File::Mode::create: return "wbe";
        case File::Mode::append: return "abe";
    }
    return "rbe";
}

FileStamp stamp_of(const struct stat& st) {
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = st.st_size;
    stamp.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    stamp.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return stamp;
}

}  // namespace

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
    std::FILE* stream = std::fopen(linux_path.c_str(), fopen_mode(mode));
    if (stream == nullptr) return false;

    // A directory opens for reading on Linux but is no file to read.
    struct stat st;
    if (::fstat(::fileno(stream), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(stream);
        errno = EISDIR;
        return false;
    }
    if (buffer_size > 0) std::setvbuf(stream, nullptr, _IOFBF, buffer_size);
    stream_ = stream;
    path_ = linux_path;
    mode_ = mode;
    return true;
}

bool File::open_descriptor(int fd, Mode mode, const std::string& path, std::size_t buffer_size) {
    close();
    const char* fdopen_mode = mode == Mode::read ? "rb" : mode == Mode::read_write ? "r+b" : mode == Mode::append ? "ab" : "wb";
    std::FILE* stream = ::fdopen(fd, fdopen_mode);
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
