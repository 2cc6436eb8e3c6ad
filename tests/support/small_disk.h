// A small file system of its own (tmpfs), for a disk that fills up.
#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <string>

#include "support/temp_dir.h"

// A small file system of its own, for a disk that fills up; skipped where
// mounting is not allowed.
class SmallDisk {
public:
    explicit SmallDisk(const char* size) : dir_() {
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, size) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount(dir_.path().c_str());
    }
    bool mounted() const { return mounted_; }
    // Fills the disk up to `left` bytes free with a file of the given name.
    void fill_leaving(std::uint64_t left, const std::string& name = "FILLER") const {
        struct statvfs fs {};
        if (::statvfs(dir_.path().c_str(), &fs) != 0) return;
        const std::uint64_t free_bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
        if (free_bytes > left) write_bytes(file(name), Bytes(free_bytes - left, 0));
    }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    TempDir dir_;
    bool mounted_ = false;
};
