// Making written data and directory entries durable (fsync). Every sync the
// program makes goes through here and is counted, so that a test can tell
// that a save synced its copy and the directory it renamed in.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Syncs an open file's data to the disk; false with errno set on failure.
bool sync_file_data(int fd);

// Syncs a directory (a Linux path), so that a rename or removal in it
// survives a crash. Best effort: false when it could not be done.
bool sync_directory(const std::string& directory);

// How many syncs the program has asked for so far, of files and of directories.
struct SyncCounts {
    std::int64_t files = 0;
    std::int64_t directories = 0;
};
SyncCounts sync_counts();

}  // namespace platform
