// Advisory locks (flock) on directories, held by work that uses a fixed name
// in a directory or replaces a file in it, so that two programs doing that
// work take turns instead of mixing their files, or of each replacing the
// file unseen by the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class DirectoryLock {
public:
    DirectoryLock() = default;
    ~DirectoryLock();   // lets go of the locks
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Takes the locks on all of `directories` (DOS paths; "" is the current
    // directory), waiting at most `wait_ms` in all while another program
    // holds one. They are taken in one order fixed by the directories
    // themselves (device and inode), so that two programs that each need the
    // same two never wait for each other; a directory named twice (under any
    // name) is locked once. False with errno set, holding none: EWOULDBLOCK
    // when another still held one at the end, busy() tells which. A
    // directory that cannot be opened to be locked (no read permission) is
    // worked in without its lock.
    bool lock(const std::vector<std::string>& directories, int wait_ms);
    bool lock(const std::string& directory, int wait_ms) { return lock(std::vector<std::string>{directory}, wait_ms); }
    void unlock();
    // After a lock() that failed: the index in `directories` of the one
    // that could not be locked.
    std::size_t busy() const { return busy_; }

private:
    std::vector<int> fds_;
    std::size_t busy_ = 0;
};

// How many times so far this program found a directory locked by another and
// began to wait for it: a test can tell from it that a second saver has come
// to the lock the first holds.
std::int64_t lock_waits();

}  // namespace platform
