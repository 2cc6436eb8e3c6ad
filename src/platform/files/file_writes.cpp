#include "platform/files/file_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/disk_sync.h"
#include "platform/files/file_metadata.h"
#include "platform/files/files.h"
#include "platform/files/temp_file.h"

namespace platform {

namespace {

// Opens for writing without waiting for the reader of a FIFO (without one
// the open fails at once with ENXIO) and without making a terminal ours; the
// writes themselves block as usual. -1 with errno set on failure.
int open_for_writing(const std::string& path, int flags, mode_t permissions = 0) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, permissions);
    if (fd < 0) return -1;
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool write_all(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Runs a clean-up step after a failure; errno still tells about the failure.
template <typename Step>
void after_failure(Step step) {
    const int failure = errno;
    step();
    errno = failure;
}

// Writes (and syncs, when asked) and closes `fd`; false when any of it
// failed, errno saying why.
bool write_and_close(int fd, std::string_view bytes, bool synced = false) {
    if (!write_all(fd, bytes) || (synced && !sync_file_data(fd))) {
        after_failure([fd] { ::close(fd); });
        return false;
    }
    return ::close(fd) == 0;
}

// Gives a regular file back its old length after a failed append. Best
// effort: if even this fails, nothing more can be done about it.
void cut_back(int fd, const struct stat& before) {
    if (S_ISREG(before.st_mode) && ::ftruncate(fd, before.st_size) != 0) return;
}

WriteOutcome write_in_place(const std::string& path, std::string_view bytes) {
    const int fd = open_for_writing(path, O_WRONLY | O_TRUNC);
    if (fd < 0) return WriteOutcome::cannot_open;
    return write_and_close(fd, bytes) ? WriteOutcome::written : WriteOutcome::write_failed;
}

}  // namespace

bool opens_for_update(const std::string& path) {
    File file;
    return file.open(path, File::Mode::read_write);
}

WriteOutcome write_new_file(const std::string& path, std::string_view bytes) {
    const std::string linux_path = resolve_path(path);
    const int fd = open_for_writing(linux_path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return WriteOutcome::cannot_open;
    if (write_and_close(fd, bytes)) return WriteOutcome::written;
    after_failure([&] { ::unlink(linux_path.c_str()); });   // it did not exist before
    return WriteOutcome::write_failed;
}

WriteOutcome append_to_file(const std::string& path, std::string_view bytes) {
    const std::string linux_path = resolve_path(path);
    const int fd = open_for_writing(linux_path, O_WRONLY | O_APPEND);
    if (fd < 0) return WriteOutcome::cannot_open;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        after_failure([fd] { ::close(fd); });
        return WriteOutcome::cannot_open;
    }
    // Synced before it counts as written, so that a late write error is seen
    // while the file can still be cut back.
    if (!write_all(fd, bytes) || (S_ISREG(st.st_mode) && !sync_file_data(fd))) {
        after_failure([&] {
            cut_back(fd, st);
            ::close(fd);
        });
        return WriteOutcome::write_failed;
    }
    return ::close(fd) == 0 ? WriteOutcome::written : WriteOutcome::write_failed;
}

WriteOutcome overwrite_file(const std::string& path, std::string_view bytes) {
    const std::string target = link_target_path(path);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return WriteOutcome::cannot_open;
    if (!S_ISREG(st.st_mode)) return write_in_place(target, bytes);

    const std::string temp = create_temp_file_beside(target);
    if (temp.empty()) return WriteOutcome::cannot_open;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        after_failure([&] { ::unlink(temp.c_str()); });
        return WriteOutcome::cannot_open;
    }
    // The new content is on the disk before it takes the old one's place, so
    // that a crash leaves either the old file or the new one.
    if (!write_and_close(fd, bytes, true)) {
        after_failure([&] { ::unlink(temp.c_str()); });
        return WriteOutcome::write_failed;
    }
    if (!copy_permissions(target, temp) || !replace_file(temp, target)) {
        after_failure([&] { ::unlink(temp.c_str()); });
        return WriteOutcome::cannot_open;
    }
    return WriteOutcome::written;
}

}  // namespace platform
