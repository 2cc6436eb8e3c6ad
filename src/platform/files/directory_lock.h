// An advisory lock (flock) on a directory, held by work that uses a fixed
// name in it, so that two programs doing that work in the same directory take
// turns instead of mixing their files.
#pragma once

#include <string>

namespace platform {

class DirectoryLock {
public:
    DirectoryLock() = default;
    ~DirectoryLock();   // lets go of the lock
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Takes the lock on `directory` (a DOS path), waiting at most `wait_ms`
    // while another program holds it. False with errno set: EWOULDBLOCK when
    // the other still held it at the end. A directory that cannot be opened
    // to be locked (no read permission) is worked in without the lock.
    bool lock(const std::string& directory, int wait_ms);
    void unlock();

private:
    int fd_ = -1;
};

}  // namespace platform
