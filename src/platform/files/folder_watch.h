// Follows folders for changes to the files in them: a file that arrives,
// grows, shrinks, is touched, renamed or removed. Through inotify where the
// kernel tells of every change; else by a look at the folders no more than
// once a second. On network and user-space file systems (NFS, CIFS/SMB, FUSE,
// 9p) a watch is taken but stays silent for other machines' writes, so those
// folders are looked at too. A folder's own stamp does not change when a file
// in it grows, so a look takes every file's stamp.
//
// Nothing here waits: the watch gives a WakeSource that the wait for a key
// waits on, and take_changes is asked when that fired.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/wake_source.h"

namespace platform {

enum class WatchMode {
    off,         // not followed at all
    automatic,   // inotify where it sees every change, looks elsewhere
    look,        // looks only
};

// NETLOUPE_WATCH: "0" turns following off, "poll" looks only; anything else
// (or none) is automatic.
WatchMode watch_mode_from_environment();

class FolderWatch {
public:
    static constexpr int kLookIntervalMs = 1000;

    // `folders` are DOS paths (the same folder twice is followed once). A
    // folder that cannot be watched, missing ones included, is looked at.
    FolderWatch(const std::vector<std::string>& folders, WatchMode mode);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool on() const { return mode_ != WatchMode::off; }
    // Whether any folder is looked at (rather than watched).
    bool looking() const;
    // What a wait for a key also waits on: the watch's descriptor and, when
    // looking, the moment of the next look. Empty when off.
    WakeSource wake_source() const;
    // Whether anything changed since the watch began or the last call. Takes
    // the events waiting on the descriptor, and looks at the folders that are
    // looked at when the moment of the next look has come. Never waits.
    bool take_changes();

    // What one look saw of a file.
    struct Seen {
        std::string name;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified_ns = 0;
        std::int64_t changed_ns = 0;
        bool operator==(const Seen&) const = default;
    };

private:
    struct Folder {
        std::string path;         // as Linux names it
        int watch = -1;           // inotify's number for it; -1: looked at
        std::vector<Seen> seen;   // the last look, when looked at
    };

    bool take_events();
    bool look();

    WatchMode mode_;
    int inotify_fd_ = -1;
    std::vector<Folder> folders_;
    std::int64_t next_look_ms_ = -1;
};

}  // namespace platform
