// How much a file system can still take.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The bytes an unprivileged program may still write to the file system that
// holds `path` (a DOS path); nothing with errno set when it cannot be told.
std::optional<std::uint64_t> free_space(const std::string& path);

}  // namespace platform
