// A file's modification time and permissions, set by the archivers.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class File;

// Sets the modification (and access) time of `path` (a DOS path) to `seconds`
// since 1970. False with errno set on failure.
bool set_modified_time(const std::string& path, std::int64_t seconds);

// Gives `to` the permission bits of `from` (both DOS paths), and its owner
// and group where the process may, so that a file replaced through a
// temporary copy keeps them. False with errno set on failure.
bool copy_permissions(const std::string& from, const std::string& to);
// The same for an open file (a new file that has no name yet).
bool copy_permissions(const std::string& from, File& to);
bool set_modified_time(File& file, std::int64_t seconds);

}  // namespace platform
