/*
 * Repeats write() until the whole block is taken, since one call may accept only part of it.
 */
#include "platform/files/descriptor_writes.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

bool write_all(int fd, const void* data, std::size_t n) {
    const char* next = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t written = ::write(fd, next, n);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that returns 0 sets no errno itself.
            if (written == 0) errno = EIO;
            return false;
        }
        next += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace platform
