// Small helpers for Linux paths, inside the platform layer.
#pragma once

#include <string>

namespace platform {

// The directory part of a Linux path: "." for a bare name, "/" at the root.
inline std::string directory_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The last component of a Linux path.
inline std::string base_name_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform
