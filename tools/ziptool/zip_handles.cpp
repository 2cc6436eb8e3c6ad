#include "ziptool/zip_handles.h"

#include <cerrno>
#include <cstring>

#include "platform/files/files.h"

namespace ziptool {

ZipArchive open_archive(const std::string& path, std::string& error) {
    // Opened here rather than by libzip, so that only a regular file is
    // read and a FIFO or a device never keeps the open or the reads waiting.
    const int fd = platform::open_for_reading(path);
    if (fd < 0) {
        error = std::strerror(errno);
        return ZipArchive();
    }
    int code = 0;
    zip_t* archive = zip_fdopen(fd, 0, &code);   // read-only; the descriptor is its own now
    if (archive == nullptr) {
        platform::close_descriptor(fd);   // left to us when the open failed
        zip_error_t details;
        zip_error_init_with_code(&details, code);
        error = zip_error_strerror(&details);
        zip_error_fini(&details);
    }
    return ZipArchive(archive);
}

bool commit_archive(ZipArchive& archive, std::string& error) {
    if (zip_close(archive.get()) == 0) {
        archive.release();   // zip_close freed it
        return true;
    }
    error = zip_strerror(archive.get());
    return false;   // the handle still needs discarding, which its owner does
}

}  // namespace ziptool
