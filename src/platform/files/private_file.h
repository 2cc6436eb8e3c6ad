// Files that hold private data (the trash of deleted mail): made readable
// and writable by their owner only, in folders only the owner may enter.
#pragma once

#include <string>

namespace platform {

// Makes the folders leading to `path` (a Linux path) that are missing, each
// with mode 0700, and the file itself, empty, with mode 0600 when it is
// missing. An existing file or folder keeps its mode (a sysop may share it on
// purpose). False with errno set.
bool make_private_file(const std::string& path);

}  // namespace platform
