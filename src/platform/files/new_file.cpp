#include "platform/files/new_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <random>

#include "platform/files/path_parts.h"
#include "platform/files/rename_over.h"

namespace platform {

namespace {

constexpr int kNameAttempts = 100;
// A private copy this old is no other program's copy on its way to its name.
constexpr std::time_t kStaleSeconds = 60;

std::string random_suffix() {
    static std::mt19937 random(std::random_device{}());
    return "." + std::to_string(random() % 1000000) + ".tmp";
}

// An unnamed file's descriptor as a path that link() can take. linkat with
// AT_EMPTY_PATH would need a privilege; /proc gives the same without one.
std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool link_descriptor(int fd, const std::string& path) {
    if (::linkat(AT_FDCWD, descriptor_path(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    const int saved = errno;
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != EEXIST) errno = saved;
    return false;
}

// Whether `name` is one of the private names random_suffix() gives `base`.
bool is_private_name_of(const std::string& name, const std::string& base) {
    const std::string tail = ".tmp";
    if (name.size() <= base.size() + 1 + tail.size() || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.' || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (std::size_t i = base.size() + 1; i < name.size() - tail.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// A program killed in the moment between giving its finished copy a private
// name and renaming it over `path` leaves that copy behind, complete; the
// next replacement of `path` removes such copies once they are old enough
// not to be another program's in that moment.
void remove_stale_private_copies(const std::string& path, const std::string& own) {
    const std::string directory = directory_of(path);
    const std::string base = base_name_of(path);
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_private_name_of(entry->d_name, base)) continue;
        const std::string name = directory + "/" + entry->d_name;
        if (name == own) continue;
        struct stat st;
        if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= kStaleSeconds)
            ::unlink(name.c_str());
    }
    ::closedir(dir);
}

}  // namespace

NewFile::~NewFile() { abandon(); }

bool NewFile::create_beside(const std::string& path, std::size_t buffer_size) {
    abandon();
    const std::string directory = directory_of(path);
    const std::string shown_name = base_name_of(path);
    // Mode 0666 lets the umask decide, as for any file the user creates.
    // Open for reading too, so that what was written can be read back.
    int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No unnamed files on this file system: a private name instead.
        for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
            const std::string candidate = directory + "/" + shown_name + random_suffix();
            fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) private_name_ = candidate;
            else if (errno != EEXIST) break;
        }
    }
    if (fd < 0) return false;
    synced_ = false;
    if (!file_.open_descriptor(fd, File::Mode::create, shown_name, buffer_size)) {
        const int saved = errno;
        abandon();
        errno = saved;
        return false;
    }
    return true;
}

bool NewFile::sync() {
    synced_ = file_.sync();
    return synced_;
}

bool NewFile::link_as(const std::string& path) {
    if (!file_.is_open() || !(synced_ || sync())) return false;
    if (private_name_.empty()) {
        if (!link_descriptor(file_.descriptor(), path)) return false;
    } else {
        if (::link(private_name_.c_str(), path.c_str()) != 0) return false;
        ::unlink(private_name_.c_str());
        private_name_.clear();
    }
    file_.close();
    return true;
}

bool NewFile::link_privately(const std::string& near, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = near + random_suffix();
        if (link_descriptor(file_.descriptor(), name)) return true;
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

bool NewFile::replace(const std::string& path) {
    if (!file_.is_open() || !(synced_ || sync())) return false;
    // A rename is the one atomic replacement; an unnamed file gets a name of
    // its own for the moment before it, complete and synced by then.
    remove_stale_private_copies(path, private_name_);
    std::string name = private_name_;
    if (name.empty() && !link_privately(path, name)) return false;
    if (!rename_over(name, path)) {
        const int saved = errno;
        ::unlink(name.c_str());
        private_name_.clear();
        errno = saved;
        return false;
    }
    private_name_.clear();
    file_.close();
    return true;
}

void NewFile::abandon() {
    file_.close();
    if (!private_name_.empty()) {
        ::unlink(private_name_.c_str());
        private_name_.clear();
    }
}

}  // namespace platform
