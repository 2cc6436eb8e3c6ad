/*
 * Makes a DOS path an absolute Linux one, through realpath when the target exists, otherwise by
 * putting the current directory in front.
 */
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/files/files.h"

namespace platform {

std::string absolute_path(const std::string& path) {
    const std::string resolved = resolve_path(path);
    if (char* real = ::realpath(resolved.c_str(), nullptr)) {
        std::string out = real;
        std::free(real);
        return out;
    }
    // realpath fails for a file not created yet.
    if (!resolved.empty() && resolved.front() == '/') return resolved;
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) return resolved;
    std::string out = std::string(here) + "/" + resolved;
    std::free(here);
    return out;
}

}  // namespace platform
