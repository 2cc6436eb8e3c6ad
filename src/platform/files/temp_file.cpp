/*
 * Claims a unique name next to the given file by creating it: O_EXCL makes the open fail when the
 * name exists, so no existing file is ever opened or emptied.
 */
#include "platform/files/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/files/files.h"

namespace platform {

std::string create_temp_file_beside(const std::string& beside) {
    const std::string target = resolve_path(beside);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = target + "." + std::to_string(random() % 1000000) + ".tmp";
        // Mode 0666 lets the umask decide, as for any file the user creates.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Only a taken name is worth another number; other errors end the search with open's
        // errno.
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

}  // namespace platform
