/*
 * Locks a set of directories by opening each one, dropping repeats, sorting the rest by device and
 * inode and taking an flock on each in that order. The open descriptors carry the locks, so
 * closing them is what releases them, in unlock() as on failure. One deadline covers the whole
 * set.
 */
#include "platform/files/directory_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <tuple>

#include "platform/files/files.h"
#include "platform/system/system.h"

namespace platform {

namespace {

constexpr int kRetryMs = 20;

std::atomic<std::int64_t> g_lock_waits{0};

struct Opened {
    int fd;
    std::size_t index;   // in the caller's list
    dev_t device;
    ino_t inode;
};

// Waits until `fd` is locked or the deadline has passed.
bool lock_by(int fd, std::int64_t deadline) {
    bool counted = false;
    // flock has no timeout of its own, so it is tried without blocking, with a short sleep between
    // tries. The deadline is looked at only after a try, so a wait of 0 still gets one.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || monotonic_ms() >= deadline) return false;
        // One wait counts once, however many retries it takes.
        if (!counted) {
            g_lock_waits.fetch_add(1);
            counted = true;
        }
        ::poll(nullptr, 0, kRetryMs);
    }
    return true;
}

}  // namespace

std::int64_t lock_waits() { return g_lock_waits.load(); }

DirectoryLock::~DirectoryLock() { unlock(); }

bool DirectoryLock::lock(const std::vector<std::string>& directories, int wait_ms) {
    // Locks still held from an earlier call would block this one, as flock treats a new descriptor
    // of the same directory as another holder.
    unlock();
    std::vector<Opened> opened;
    auto give_up = [&](std::size_t index) {
        // close() may change errno, which the caller reads to learn why the lock failed.
        const int saved = errno;
        for (const Opened& o : opened) ::close(o.fd);
        fds_.clear();
        busy_ = index;
        errno = saved;
        return false;
    };
    for (std::size_t i = 0; i < directories.size(); ++i) {
        const std::string path = directories[i].empty() ? "." : resolve_path(directories[i]);
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EACCES) continue;
            return give_up(i);
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return give_up(i);
        }
        const bool again = std::any_of(opened.begin(), opened.end(), [&](const Opened& o) {
            return o.device == st.st_dev && o.inode == st.st_ino;
        });
        if (again) {
            ::close(fd);   // a second lock of one directory would wait for the first
            continue;
        }
        opened.push_back({fd, i, st.st_dev, st.st_ino});
    }
    // Sorting loses the caller's order, which is why each entry keeps its index for busy().
    std::sort(opened.begin(), opened.end(), [](const Opened& a, const Opened& b) {
        return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
    });
    // With 500 ms allowed, 300 spent on the first directory leave 200 for the others.
    const std::int64_t deadline = monotonic_ms() + wait_ms;
    for (const Opened& o : opened)
        if (!lock_by(o.fd, deadline)) return give_up(o.index);
    for (const Opened& o : opened) fds_.push_back(o.fd);
    return true;
}

void DirectoryLock::unlock() {
    // Closing the last descriptor of each lets go of its lock.
    for (const int fd : fds_) ::close(fd);
    fds_.clear();
}

}  // namespace platform
