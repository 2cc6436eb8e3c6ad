#include "platform/files/file_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/descriptor_writes.h"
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

// Keeps the errno of the first failure across the cleaning up after it.
class FirstError {
public:
    // Records errno when `ok` is false and no failure was recorded yet.
    bool check(bool ok) {
        if (!ok && error_ == 0) error_ = errno != 0 ? errno : EIO;
        return ok;
    }
    bool failed() const { return error_ != 0; }
    // Puts the first failure's errno back.
    void restore() const {
        if (error_ != 0) errno = error_;
    }

private:
    int error_ = 0;
};

// Writes, syncs (a regular file: `sync`) and closes `fd`; false when any
// failed, with errno of the first. A new file is synced before it counts as
// written, so that a late write error is seen while it can still be removed.
bool write_and_close(int fd, std::string_view bytes, bool sync) {
    FirstError error;
    error.check(write_all(fd, bytes.data(), bytes.size())) && error.check(!sync || sync_file_data(fd));
    error.check(::close(fd) == 0);
    error.restore();
    return !error.failed();
}

// Gives a regular file back its old length after a failed append. Best
// effort: if even this fails, nothing more can be done about it.
void cut_back(int fd, const struct stat& before) {
    if (S_ISREG(before.st_mode) && ::ftruncate(fd, before.st_size) != 0) return;
}

WriteOutcome write_in_place(const std::string& path, std::string_view bytes) {
    const int fd = open_for_writing(path, O_WRONLY | O_TRUNC);
    if (fd < 0) return WriteOutcome::cannot_open;
    return write_and_close(fd, bytes, false) ? WriteOutcome::written : WriteOutcome::write_failed;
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
    if (write_and_close(fd, bytes, true)) return WriteOutcome::written;
    const int error = errno;
    ::unlink(linux_path.c_str());   // it did not exist before
    errno = error;
    return WriteOutcome::write_failed;
}

WriteOutcome append_to_file(const std::string& path, std::string_view bytes) {
    const std::string linux_path = resolve_path(path);
    const int fd = open_for_writing(linux_path, O_WRONLY | O_APPEND);
    if (fd < 0) return WriteOutcome::cannot_open;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return WriteOutcome::cannot_open;
    }
    // Synced before it counts as written, so that a late write error is seen
    // while the file can still be cut back.
    FirstError error;
    const bool regular = S_ISREG(st.st_mode);
    const bool written =
        error.check(write_all(fd, bytes.data(), bytes.size())) && error.check(!regular || sync_file_data(fd));
    if (!written) cut_back(fd, st);
    // Once synced the bytes are on the disk: a close that fails then loses
    // nothing, and the file can no longer be cut back.
    const bool closed = ::close(fd) == 0;
    if (!closed && !(written && regular)) error.check(false);
    error.restore();
    return error.failed() ? WriteOutcome::write_failed : WriteOutcome::written;
}

WriteOutcome overwrite_file(const std::string& path, std::string_view bytes) {
    const std::string target = link_target_path(path);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return WriteOutcome::cannot_open;
    if (!S_ISREG(st.st_mode)) return write_in_place(target, bytes);

    const std::string temp = create_temp_file_beside(target);
    if (temp.empty()) return WriteOutcome::cannot_open;
    FirstError error;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    if (!error.check(fd >= 0)) {
        ::unlink(temp.c_str());
        error.restore();
        return WriteOutcome::cannot_open;
    }
    // The new content is on the disk before it takes the old one's place, so
    // that a crash leaves either the old file or the new one.
    error.check(write_all(fd, bytes.data(), bytes.size())) && error.check(sync_file_data(fd));
    error.check(::close(fd) == 0);
    if (error.failed()) {
        ::unlink(temp.c_str());
        error.restore();
        return WriteOutcome::write_failed;
    }
    if (!error.check(copy_permissions(target, temp)) || !error.check(replace_file(temp, target))) {
        ::unlink(temp.c_str());
        error.restore();
        return WriteOutcome::cannot_open;
    }
    return WriteOutcome::written;
}

}  // namespace platform
