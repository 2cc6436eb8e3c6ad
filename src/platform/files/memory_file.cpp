// Files that live in memory only (memfd), read like any other.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/files.h"

namespace platform {

bool File::open_memory(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    close();
    const int fd = ::memfd_create("netloupe-packet", MFD_CLOEXEC);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int saved = n < 0 ? errno : ENOSPC;
            ::close(fd);
            errno = saved;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    return open_descriptor(fd, Mode::read, name);
}

}  // namespace platform
