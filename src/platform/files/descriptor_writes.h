// Writing a block of bytes to an open descriptor whole, for the platform's
// own file work: the copies, the replacement of a file, the files written
// whole and the files that live in memory.
#pragma once

#include <cstddef>

namespace platform {

// Writes all `n` bytes, going on after short writes and interrupted ones;
// false with errno set on failure (EIO for a write that takes no byte).
bool write_all(int fd, const void* data, std::size_t n);

}  // namespace platform
