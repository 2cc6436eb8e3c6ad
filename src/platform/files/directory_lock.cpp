#include "platform/files/directory_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/files.h"
#include "platform/system/system.h"

namespace platform {

namespace {

constexpr int kRetryMs = 20;

}  // namespace

DirectoryLock::~DirectoryLock() { unlock(); }

bool DirectoryLock::lock(const std::string& directory, int wait_ms) {
    unlock();
    const std::string path = directory.empty() ? "." : resolve_path(directory);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES;
    const std::int64_t deadline = monotonic_ms() + wait_ms;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || monotonic_ms() >= deadline) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        ::poll(nullptr, 0, kRetryMs);
    }
    fd_ = fd;
    return true;
}

void DirectoryLock::unlock() {
    if (fd_ < 0) return;
    ::close(fd_);   // closing the last descriptor of it lets go of the lock
    fd_ = -1;
}

}  // namespace platform
