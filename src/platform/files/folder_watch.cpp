#include "platform/files/folder_watch.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "platform/system/system.h"

namespace platform {

namespace {

// Everything that changes a file's row: arrivals, writes, touches, renames and
// removals in the folder, and the folder itself going away.
constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                         IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// File systems whose changes made elsewhere inotify never hears of (the
// numbers statfs gives, as <linux/magic.h> names them).
bool changed_elsewhere_unheard(const std::string& path) {
    struct statfs fs {};
    if (statfs(path.c_str(), &fs) != 0) return true;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
        case 0x6969:        // NFS
        case 0x517B:        // SMB
        case 0xFF534D42u:   // CIFS
        case 0xFE534D42u:   // SMB2
        case 0x65735546:    // FUSE
        case 0x01021997:    // 9p
            return true;
        default:
            return false;
    }
}

std::vector<FolderWatch::Seen> look_at(const std::string& path) {
    std::vector<FolderWatch::Seen> seen;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return seen;
    while (const dirent* entry = readdir(dir)) {
        struct stat st {};
        // A file removed between the listing and its stamp is gone.
        if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        seen.push_back({entry->d_name, static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                        static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec});
    }
    closedir(dir);
    std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return seen;
}

}  // namespace

WatchMode watch_mode_from_environment() {
    const std::optional<std::string> value = get_env("NETLOUPE_WATCH");
    if (value == "0") return WatchMode::off;
    if (value == "poll") return WatchMode::look;
    return WatchMode::automatic;
}

FolderWatch::FolderWatch(const std::vector<std::string>& folders, WatchMode mode) : mode_(mode) {
    if (mode_ == WatchMode::off) return;
    for (const std::string& dos_path : folders) {
        const std::string path = resolve_path(dos_path);
        if (std::any_of(folders_.begin(), folders_.end(), [&](const Folder& f) { return f.path == path; })) continue;
        folders_.push_back({path, -1, {}});
    }
    if (mode_ == WatchMode::automatic) {
        inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (Folder& folder : folders_)
            if (inotify_fd_ >= 0 && !changed_elsewhere_unheard(folder.path))
                folder.watch = inotify_add_watch(inotify_fd_, folder.path.c_str(), kWatchedEvents | IN_ONLYDIR);
    }
    for (Folder& folder : folders_)
        if (folder.watch < 0) folder.seen = look_at(folder.path);
    if (looking()) next_look_ms_ = monotonic_ms() + kLookIntervalMs;
}

FolderWatch::~FolderWatch() {
    if (inotify_fd_ >= 0) close(inotify_fd_);
}

bool FolderWatch::looking() const {
    return std::any_of(folders_.begin(), folders_.end(), [](const Folder& f) { return f.watch < 0; });
}

WakeSource FolderWatch::wake_source() const {
    if (mode_ == WatchMode::off) return {};
    const bool watching = std::any_of(folders_.begin(), folders_.end(), [](const Folder& f) { return f.watch >= 0; });
    return {watching ? inotify_fd_ : -1, looking() ? next_look_ms_ : -1};
}

bool FolderWatch::take_changes() {
    if (mode_ == WatchMode::off) return false;
    bool changed = take_events();
    if (looking() && monotonic_ms() >= next_look_ms_) {
        changed = look() || changed;
        next_look_ms_ = monotonic_ms() + kLookIntervalMs;
    }
    return changed;
}

bool FolderWatch::take_events() {
    if (inotify_fd_ < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = read(inotify_fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;   // EAGAIN: all taken
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            changed = true;   // an overflow of the queue counts as a change too
            if (!(event->mask & IN_IGNORED)) continue;
            // The folder was removed or moved away: from now on it is looked
            // at, from nothing, so that a folder made again under its name is
            // seen.
            for (Folder& folder : folders_)
                if (folder.watch == event->wd) {
                    folder.watch = -1;
                    folder.seen.clear();
                    next_look_ms_ = monotonic_ms();
                }
        }
    }
    return changed;
}

bool FolderWatch::look() {
    bool changed = false;
    for (Folder& folder : folders_) {
        if (folder.watch >= 0) continue;
        std::vector<Seen> now = look_at(folder.path);
        if (now != folder.seen) changed = true;
        folder.seen = std::move(now);
    }
    return changed;
}

}  // namespace platform
