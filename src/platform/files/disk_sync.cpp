/*
 * Runs fsync on files and directories, counting the calls in two atomics shared by the whole
 * program.
 */
#include "platform/files/disk_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

std::atomic<std::int64_t> g_file_syncs{0};
std::atomic<std::int64_t> g_directory_syncs{0};

}  // namespace

bool sync_file_data(int fd) {
    // Counted before the call, so a failed sync counts too.
    ++g_file_syncs;
    return ::fsync(fd) == 0;
}

bool sync_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    ++g_directory_syncs;
    const bool synced = ::fsync(fd) == 0;
    // Keeps fsync's errno from being overwritten by close().
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

SyncCounts sync_counts() { return {g_file_syncs.load(), g_directory_syncs.load()}; }

}  // namespace platform
