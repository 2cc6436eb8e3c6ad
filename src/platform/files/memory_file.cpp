// Files that live in memory only (memfd), read like any other.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/descriptor_writes.h"
#include "platform/files/files.h"

namespace platform {

bool File::open_memory(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    close();
    const int fd = ::memfd_create("netloupe-packet", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (!write_all(fd, bytes.data(), bytes.size()) || ::lseek(fd, 0, SEEK_SET) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    return open_descriptor(fd, Mode::read, name);
}

}  // namespace platform
