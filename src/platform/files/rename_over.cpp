#include "platform/files/rename_over.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "platform/files/disk_sync.h"
#include "platform/files/path_parts.h"

namespace platform {

namespace {

// Smaller files are freed in well under a millisecond, less than a process costs.
constexpr off_t kReleasedApart = 4 << 20;

// Closes every descriptor but the three given.
void close_all_but(int a, int b, int c) {
    int keep[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (keep[j] < keep[i]) std::swap(keep[i], keep[j]);
    unsigned next = 0;
    for (const int fd : keep) {
        if (static_cast<unsigned>(fd) > next) ::close_range(next, static_cast<unsigned>(fd) - 1, 0);
        next = static_cast<unsigned>(fd) + 1;
    }
    ::close_range(next, UINT_MAX, 0);
}

// Drops `old_fd`, the last reference to a replaced file, in a process of its
// own. The order is fixed by a pipe: each process lets go of the file before
// it closes its end for writing, and the one that frees the blocks waits for
// all of those ends to close. It runs detached (a second fork), so nothing is
// left for this process to reap.
void release_in_background(int old_fd) {
    int order[2];
    if (::pipe2(order, O_CLOEXEC) != 0) {
        ::close(old_fd);
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe after fork() in a threaded program. The
        // program's signal handlers (which give the terminal back) have no
        // business here: every signal that can be blocked is.
        sigset_t all;
        ::sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, nullptr);
        close_all_but(old_fd, order[0], order[1]);
        if (::fork() == 0) {
            ::close(order[1]);
            char byte;
            while (::read(order[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::close(old_fd);
            ::_exit(0);
        }
        ::close(old_fd);
        ::_exit(0);   // its end for writing closes here
    }
    ::close(old_fd);
    ::close(order[1]);
    ::close(order[0]);
    if (child > 0) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

// Whether two directory names are one directory ("." and its full path):
// its names need one sync, not two.
bool same_directory(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

bool rename_over(const std::string& from, const std::string& to) {
    // A reference to the file now under `to`, so that the rename itself does
    // not free it: worth a process only where freeing it takes long.
    int old_fd = ::open(to.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat old_file;
    if (old_fd >= 0 && (::fstat(old_fd, &old_file) != 0 || old_file.st_size < kReleasedApart)) {
        ::close(old_fd);
        old_fd = -1;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int saved = errno;
        if (old_fd >= 0) ::close(old_fd);
        errno = saved;
        return false;
    }
    // The names are made durable before the old file is let go: freeing its
    // blocks keeps the disk busy for a while, and a sync would wait behind it.
    sync_directory(directory_of(to));
    if (!same_directory(directory_of(from), directory_of(to))) sync_directory(directory_of(from));
    if (old_fd >= 0) release_in_background(old_fd);
    return true;
}

}  // namespace platform
