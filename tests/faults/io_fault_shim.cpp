// io_fault_shim: a library loaded with LD_PRELOAD by the I/O fault trials only.
// It stands between a process and the C library's file calls and makes the
// Nth of them fail: open, read, write, copy_file_range, fsync and fdatasync,
// rename, unlink, ftruncate, link and close, and the stdio calls that do the
// same work (fopen, fread, fwrite, fflush, fclose), since the C library's
// streams reach the kernel through internal calls no preloaded library sees.
//
// A process under test is armed in one of two ways:
//   - the environment: NETLOUPE_FAULT="N ERROR [persistent]" arms it from its
//     start (N 0 counts only), and NETLOUPE_FAULT_REPORT names a file that gets
//     the count, the injected failure and the calls seen when it ends; this is
//     how the archivers and nlconf, separate programs, are tried;
//   - the functions below, for the trials' own process: only the calls
//     between netloupe_fault_arm and netloupe_fault_disarm count.
// NETLOUPE_FAULT_NO_TMPFILE (or netloupe_fault_no_unnamed_files) refuses
// unnamed files (O_TMPFILE) as file systems without them do, not counted.
// ERROR is an errno name (EIO, ENOSPC, EINTR) or SHORT (a read or write that
// does part of its work and returns less). "persistent": every call from the
// Nth on fails, as a disk that died; otherwise the Nth call alone fails.
// A forked child is disarmed until it executes another program.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

namespace {

constexpr int kShort = -1;

struct State {
    bool armed = false;
    long at = 0;              // the call that fails, from 1; 0: none
    int error = 0;            // errno, or kShort
    bool persistent = false;
    long calls = 0;
    std::string injected;     // "kind path (error)" of the failure done, if any
    std::string trace;        // one line per call counted: "kind path"
    // The paths of the removals (unlink) and cuttings back (ftruncate) made
    // to fail, one a line: what is left of those files is not the program's doing.
    std::string failed_unlinks;
    const char* report = nullptr;
    bool no_unnamed_files = false;   // O_TMPFILE refused, as file systems without it do
};

State& state() {
    static State s;
    return s;
}

// Not counted while the shim itself works (reading a path, writing the report).
thread_local bool busy = false;

// A save writes the trash on a second thread beside its copy: the count and
// the trace are kept under this lock (which call is the Nth then depends on
// how the two threads meet).
std::mutex& state_lock() {
    static std::mutex lock;
    return lock;
}

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::string fd_path(int fd) {
    static auto real_readlink = real<ssize_t (*)(const char*, char*, size_t)>("readlink");
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = real_readlink(link, target, sizeof target - 1);
    if (n <= 0) return "fd " + std::to_string(fd);
    return std::string(target, static_cast<std::size_t>(n));
}

const char* error_name(int error) {
    switch (error) {
        case EIO: return "EIO";
        case ENOSPC: return "ENOSPC";
        case EINTR: return "EINTR";
        case kShort: return "SHORT";
    }
    return "?";
}

int parse_error(const char* name) {
    if (strcmp(name, "EIO") == 0) return EIO;
    if (strcmp(name, "ENOSPC") == 0) return ENOSPC;
    if (strcmp(name, "EINTR") == 0) return EINTR;
    if (strcmp(name, "SHORT") == 0) return kShort;
    return EIO;
}

// A call of `kind` on `path` (computed only when needed) is being made.
// Returns the failure it must have: 0 none, an errno, or kShort.
template <class PathFn>
int counted(const char* kind, PathFn path) {
    State& s = state();
    if (!s.armed || busy) return 0;
    busy = true;
    const std::lock_guard<std::mutex> locked(state_lock());
    ++s.calls;
    const bool fails = s.at > 0 && (s.calls == s.at || (s.persistent && s.calls > s.at));
    std::string where;
    if (fails || s.trace.size() < (1u << 20)) where = path();
    if (s.trace.size() < (1u << 20)) s.trace += std::string(kind) + " " + where + "\n";
    busy = false;
    if (!fails) return 0;
    return s.error;
}

// Records that the failure was done (a short transfer of one byte cannot be).
void injected(const char* kind, const std::string& path, int error) {
    const std::lock_guard<std::mutex> locked(state_lock());
    State& s = state();
    if (!s.injected.empty()) return;
    s.injected = std::string(kind) + " " + path + " (" + error_name(error) + ")";
}

// A removal or cutting back made to fail: what is left of the file is not
// the program's doing.
void note_failed_unlink(const std::string& path) {
    const std::lock_guard<std::mutex> locked(state_lock());
    state().failed_unlinks += path + "\n";
}

// Whether `error` is one this kind of call can give; others pass unharmed.
bool gives(int error, bool can_short, bool can_interrupt, bool can_fill) {
    if (error == kShort) return can_short;
    if (error == EINTR) return can_interrupt;
    if (error == ENOSPC) return can_fill;
    return true;
}

void write_report() {
    State& s = state();
    if (s.report == nullptr) return;
    busy = true;
    s.armed = false;
    static auto real_open = real<int (*)(const char*, int, ...)>("open");
    static auto real_write = real<ssize_t (*)(int, const void*, size_t)>("write");
    static auto real_close = real<int (*)(int)>("close");
    const int fd = real_open(s.report, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::string text = "calls " + std::to_string(s.calls) + "\ninjected " + s.injected + "\n";
    std::size_t from = 0;
    while (from < s.failed_unlinks.size()) {
        const std::size_t end = s.failed_unlinks.find('\n', from);
        text += "unlink-failed " + s.failed_unlinks.substr(from, end - from) + "\n";
        from = end + 1;
    }
    text += s.trace;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = real_write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    real_close(fd);
}

void forked_child() { state().armed = false; }

__attribute__((constructor)) void arm_from_environment() {
    pthread_atfork(nullptr, nullptr, forked_child);
    const char* setting = getenv("NETLOUPE_FAULT");
    if (setting == nullptr) return;
    State& s = state();
    char error[16] = "EIO", persistent[16] = "";
    long at = 0;
    if (sscanf(setting, "%ld %15s %15s", &at, error, persistent) < 1) return;
    s.at = at;
    s.error = parse_error(error);
    s.persistent = strcmp(persistent, "persistent") == 0;
    s.report = getenv("NETLOUPE_FAULT_REPORT");
    s.no_unnamed_files = getenv("NETLOUPE_FAULT_NO_TMPFILE") != nullptr;
    s.armed = true;
    atexit(write_report);
}

bool creates(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

// Descriptors of files whose whole content this process writes (new, or
// emptied when opened), and whether anything was written to them since their
// last sync: a failed sync or close of such a file loses what was written, as
// a disk that refuses the data does. (Older content of other files is not
// touched: what was on the disk before stays; and what a sync put on the
// disk stays there.)
constexpr int kMaxTracked = 4096;
bool whole_content_new[kMaxTracked];
bool unsynced[kMaxTracked];

void track_new_content(int fd, bool is_new) {
    if (fd >= 0 && fd < kMaxTracked) whole_content_new[fd] = is_new, unsynced[fd] = is_new;
}

void written_to(int fd) {
    if (fd >= 0 && fd < kMaxTracked) unsynced[fd] = true;
}

void synced(int fd) {
    if (fd >= 0 && fd < kMaxTracked) unsynced[fd] = false;
}

void lose_written_data(int fd) {
    static auto real_ftruncate = real<int (*)(int, off_t)>("ftruncate");
    if (fd >= 0 && fd < kMaxTracked && whole_content_new[fd] && unsynced[fd]) real_ftruncate(fd, 0);
}

int do_open(const char* symbol, int dirfd, const char* path, int flags, mode_t mode) {
    if (state().no_unnamed_files && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const char* kind = creates(flags) ? "create" : "open";
    const int error = counted(kind, [&] { return std::string(path); });
    if (error != 0 && gives(error, false, true, creates(flags))) {
        injected(kind, path, error);
        errno = error;
        return -1;
    }
    static auto real_open = real<int (*)(const char*, int, ...)>("open");
    static auto real_openat = real<int (*)(int, const char*, int, ...)>("openat");
    const int fd = dirfd == AT_FDCWD && strcmp(symbol, "openat") != 0 ? real_open(path, flags, mode)
                                                                       : real_openat(dirfd, path, flags, mode);
    track_new_content(fd, (flags & O_EXCL) != 0 || (flags & O_TRUNC) != 0 || (flags & O_TMPFILE) == O_TMPFILE);
    return fd;
}

mode_t mode_argument(int flags, va_list args) {
    return creates(flags) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// A read or write of `n` bytes: the failure it gets, or the length to do.
ssize_t transfer_failure(const char* kind, int fd, size_t& n, bool can_fill) {
    const int error = counted(kind, [&] { return fd_path(fd); });
    if (error == 0 || !gives(error, true, true, can_fill)) return 0;
    if (error == kShort) {
        if (n < 2) return 0;
        n /= 2;
        injected(kind, fd_path(fd), error);
        return 0;
    }
    injected(kind, fd_path(fd), error);
    errno = error;
    return -1;
}

// For the stream calls: an error leaves the stream in its error state, as a
// failing disk does, after part of the work.
void mark_stream_failed(FILE* stream) {
    // glibc's flag for a stream that saw an error (_IO_ERR_SEEN).
    stream->_flags |= 0x20;
}

}  // namespace

extern "C" {

void netloupe_fault_arm(long at, const char* error, int persistent) {
    State& s = state();
    s.at = at;
    s.error = parse_error(error);
    s.persistent = persistent != 0;
    s.calls = 0;
    s.injected.clear();
    s.trace.clear();
    s.failed_unlinks.clear();
    s.armed = true;
}

void netloupe_fault_no_unnamed_files(int refused) { state().no_unnamed_files = refused != 0; }

long netloupe_fault_disarm() {
    state().armed = false;
    return state().calls;
}

const char* netloupe_fault_injected() { return state().injected.c_str(); }
const char* netloupe_fault_trace() { return state().trace.c_str(); }
const char* netloupe_fault_failed_unlinks() { return state().failed_unlinks.c_str(); }

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return do_open("open", AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return do_open("open64", AT_FDCWD, path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return do_open("openat", dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    return do_open("openat", dirfd, path, flags, mode);
}
int __open_2(const char* path, int flags) { return do_open("open", AT_FDCWD, path, flags, 0); }
int __open64_2(const char* path, int flags) { return do_open("open64", AT_FDCWD, path, flags, 0); }
int creat(const char* path, mode_t mode) { return do_open("open", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode); }

FILE* fopen(const char* path, const char* mode) {
    const bool creating = strchr(mode, 'w') != nullptr || strchr(mode, 'a') != nullptr;
    const char* kind = creating ? "fcreate" : "fopen";
    const int error = counted(kind, [&] { return std::string(path); });
    if (error != 0 && gives(error, false, false, creating)) {
        injected(kind, path, error);
        errno = error;
        return nullptr;
    }
    static auto real_fopen = real<FILE* (*)(const char*, const char*)>("fopen");
    FILE* stream = real_fopen(path, mode);
    if (stream != nullptr) track_new_content(fileno(stream), strchr(mode, 'w') != nullptr);
    return stream;
}
FILE* fopen64(const char* path, const char* mode) { return fopen(path, mode); }

ssize_t read(int fd, void* buffer, size_t n) {
    if (transfer_failure("read", fd, n, false) < 0) return -1;
    return real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, n);
}
ssize_t pread(int fd, void* buffer, size_t n, off_t offset) {
    if (transfer_failure("read", fd, n, false) < 0) return -1;
    return real<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, buffer, n, offset);
}
ssize_t pread64(int fd, void* buffer, size_t n, off_t offset) { return pread(fd, buffer, n, offset); }

ssize_t write(int fd, const void* buffer, size_t n) {
    if (transfer_failure("write", fd, n, true) < 0) return -1;
    written_to(fd);
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, n);
}
ssize_t pwrite(int fd, const void* buffer, size_t n, off_t offset) {
    if (transfer_failure("write", fd, n, true) < 0) return -1;
    written_to(fd);
    return real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buffer, n, offset);
}
ssize_t pwrite64(int fd, const void* buffer, size_t n, off_t offset) { return pwrite(fd, buffer, n, offset); }

ssize_t copy_file_range(int in, loff_t* in_offset, int out, loff_t* out_offset, size_t n, unsigned flags) {
    if (transfer_failure("copy_file_range", out, n, true) < 0) return -1;
    written_to(out);
    return real<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned)>("copy_file_range")(in, in_offset, out,
                                                                                            out_offset, n, flags);
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
    const int error = counted("fread", [&] { return fd_path(fileno(stream)); });
    auto real_fread = real<size_t (*)(void*, size_t, size_t, FILE*)>("fread");
    if (error == 0 || !gives(error, false, false, false)) return real_fread(buffer, size, count, stream);
    // The first failing read still gets part of the way; after it, on a disk
    // that died, nothing more is read.
    const bool first = state().injected.empty();
    injected("fread", fd_path(fileno(stream)), error);
    const size_t done = first ? real_fread(buffer, size, count / 2, stream) : 0;
    mark_stream_failed(stream);
    errno = error;
    return done;
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    const int error = counted("fwrite", [&] { return fd_path(fileno(stream)); });
    auto real_fwrite = real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    written_to(fileno(stream));
    if (error == 0 || !gives(error, false, false, true)) return real_fwrite(buffer, size, count, stream);
    injected("fwrite", fd_path(fileno(stream)), error);
    const size_t done = real_fwrite(buffer, size, count / 2, stream);
    mark_stream_failed(stream);
    errno = error;
    return done;
}

int fflush(FILE* stream) {
    auto real_fflush = real<int (*)(FILE*)>("fflush");
    if (stream == nullptr) return real_fflush(stream);
    const int error = counted("fflush", [&] { return fd_path(fileno(stream)); });
    if (error == 0 || !gives(error, false, false, true)) return real_fflush(stream);
    injected("fflush", fd_path(fileno(stream)), error);
    // The buffered bytes are lost, as when the disk refuses them.
    __fpurge(stream);
    mark_stream_failed(stream);
    errno = error;
    return EOF;
}

int fclose(FILE* stream) {
    const int error = counted("fclose", [&] { return fd_path(fileno(stream)); });
    auto real_fclose = real<int (*)(FILE*)>("fclose");
    if (error == 0 || !gives(error, false, false, true)) {
        track_new_content(fileno(stream), false);
        return real_fclose(stream);
    }
    injected("fclose", fd_path(fileno(stream)), error);
    // The stream is gone whatever happens; what it held did not reach the disk.
    __fpurge(stream);
    lose_written_data(fileno(stream));
    track_new_content(fileno(stream), false);
    real_fclose(stream);
    errno = error;
    return EOF;
}

int fsync(int fd) {
    const int error = counted("fsync", [&] { return fd_path(fd); });
    if (error != 0 && gives(error, false, false, true)) {
        injected("fsync", fd_path(fd), error);
        lose_written_data(fd);
        errno = error;
        return -1;
    }
    const int result = real<int (*)(int)>("fsync")(fd);
    if (result == 0) synced(fd);
    return result;
}
int fdatasync(int fd) {
    const int error = counted("fdatasync", [&] { return fd_path(fd); });
    if (error != 0 && gives(error, false, false, true)) {
        injected("fdatasync", fd_path(fd), error);
        lose_written_data(fd);
        errno = error;
        return -1;
    }
    const int result = real<int (*)(int)>("fdatasync")(fd);
    if (result == 0) synced(fd);
    return result;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    const int error = counted("rename", [&] { return std::string(from) + " -> " + to; });
    if (error != 0 && gives(error, false, false, true)) {
        injected("rename", std::string(from) + " -> " + to, error);
        errno = error;
        return -1;
    }
    return real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(from_dir, from, to_dir, to, flags);
}
int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    return renameat2(from_dir, from, to_dir, to, 0);
}
int rename(const char* from, const char* to) { return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0); }

int unlinkat(int dirfd, const char* path, int flags) {
    const int error = counted("unlink", [&] { return std::string(path); });
    if (error != 0 && gives(error, false, false, false)) {
        injected("unlink", path, error);
        note_failed_unlink(path);
        errno = error;
        return -1;
    }
    return real<int (*)(int, const char*, int)>("unlinkat")(dirfd, path, flags);
}
int unlink(const char* path) { return unlinkat(AT_FDCWD, path, 0); }
int remove(const char* path) {
    const int error = counted("unlink", [&] { return std::string(path); });
    if (error != 0 && gives(error, false, false, false)) {
        injected("unlink", path, error);
        note_failed_unlink(path);
        errno = error;
        return -1;
    }
    return real<int (*)(const char*)>("remove")(path);
}

int ftruncate(int fd, off_t length) {
    const int error = counted("ftruncate", [&] { return fd_path(fd); });
    if (error != 0 && gives(error, false, false, false)) {
        injected("ftruncate", fd_path(fd), error);
        note_failed_unlink(fd_path(fd));
        errno = error;
        return -1;
    }
    return real<int (*)(int, off_t)>("ftruncate")(fd, length);
}
int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    const int error = counted("link", [&] { return std::string(to); });
    if (error != 0 && gives(error, false, false, true)) {
        injected("link", to, error);
        errno = error;
        return -1;
    }
    return real<int (*)(int, const char*, int, const char*, int)>("linkat")(from_dir, from, to_dir, to, flags);
}
int link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

int close(int fd) {
    const int error = counted("close", [&] { return fd_path(fd); });
    if (error != 0 && gives(error, false, false, true)) {
        // The descriptor is closed all the same, as Linux does.
        injected("close", fd_path(fd), error);
        lose_written_data(fd);
        track_new_content(fd, false);
        real<int (*)(int)>("close")(fd);
        errno = error;
        return -1;
    }
    track_new_content(fd, false);
    static auto real_close = real<int (*)(int)>("close");
    return real_close(fd);
}

}  // extern "C"
