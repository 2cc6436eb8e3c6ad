#include "platform/files/free_space.h"

#include <sys/statvfs.h>

#include "platform/files/files.h"

namespace platform {

std::optional<std::uint64_t> free_space(const std::string& path) {
    struct statvfs fs {};
    if (::statvfs(resolve_path(path).c_str(), &fs) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
}

}  // namespace platform
