// Copying a run of bytes from one file to another: in the kernel where it can,
// else through a large buffer (never through the streams' small ones).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/files/descriptor_writes.h"
#include "platform/files/files.h"

namespace platform {

namespace {

constexpr std::size_t kCopyBuffer = 1 << 20;

// Errors after which the same copy through reads and writes may still work:
// the file systems (or the kernel) cannot copy between these files.
bool kernel_copy_unsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM ||
           error == ETXTBSY || error == EBADF;
}

}  // namespace

CopyFailure copy_file_bytes(File& from, std::int64_t offset, std::int64_t length, File& to) {
    if (from.stream_ == nullptr || to.stream_ == nullptr || offset < 0 || length < 0) {
        errno = EBADF;
        return CopyFailure::read;
    }
    // What the stream still holds goes first; from here on the descriptor writes.
    if (std::fflush(to.stream_) != 0) return CopyFailure::write;
    const int in = ::fileno(from.stream_);
    const int out = ::fileno(to.stream_);

    loff_t position = offset;
    std::int64_t left = length;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in, &position, out, nullptr, static_cast<std::size_t>(left), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && kernel_copy_unsupported(errno)) break;   // the rest by reads and writes
        if (n < 0) break;   // the reads and writes below tell which side failed
        if (n == 0) {
            errno = EIO;   // the file ends before the run does
            return CopyFailure::read;
        }
        left -= n;
    }
    if (left == 0) {
        // The disk starts on the copied bytes now, while the copy goes on,
        // so that the sync that ends the copy has less left to wait for.
        ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
        return CopyFailure::none;
    }

    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(left, kCopyBuffer)));
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size()));
        errno = 0;
        const std::size_t got = from.read_at(position, buffer.data(), want);
        if (got == 0) {
            if (errno == 0) errno = EIO;
            return CopyFailure::read;
        }
        if (!write_all(out, buffer.data(), got)) return CopyFailure::write;
        position += static_cast<loff_t>(got);
        left -= static_cast<std::int64_t>(got);
    }
    return CopyFailure::none;
}

}  // namespace platform
