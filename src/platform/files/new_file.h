// A file that has a name only once it is complete. It is written unnamed in
// the directory where it is to lie (O_TMPFILE), synced, and then linked under
// its name or put in place of another file in one rename, so that a program
// killed at any moment leaves no partial file behind. Where the file system
// keeps no unnamed files it is written under a private name beside, which is
// removed when the file is abandoned.
#pragma once

#include <string>

#include "platform/files/files.h"

namespace platform {

class NewFile {
public:
    NewFile() = default;
    // Abandons a file that was not given its name.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates the file in the directory of `path` (a Linux path), where it is
    // to take that name or another's; it goes by the name of `path` in
    // messages. False with errno set.
    bool create_beside(const std::string& path, std::size_t buffer_size = 512);
    bool is_open() const { return file_.is_open(); }
    // For the writes; sync() after the last one, or let link_as or replace do it.
    File& file() {
        synced_ = false;
        return file_;
    }
    // Reads back what was written, from `offset` on (File::read_at); the
    // stream must have been flushed (sync() does it).
    std::size_t read_back(std::int64_t offset, void* buffer, std::size_t n) { return file_.read_at(offset, buffer, n); }
    // Which file it is on the disk, for checking a name that should be it.
    std::optional<FileStamp> stamp() const { return file_.stamp(); }

    // Flushes and syncs what was written. link_as and replace sync first
    // unless this was the last thing done before them.
    bool sync();

    // Syncs the data and gives the file the name `path` (a Linux path in the
    // same directory), which must not exist. False with errno set (EEXIST
    // when something has that name). The name is made durable by the rename
    // that follows it, or by syncing the directory.
    bool link_as(const std::string& path);
    // Syncs the data and puts the file in place of `path` (a Linux path in
    // the same file system) in one rename; the directory is synced too.
    bool replace(const std::string& path);
    // Forgets the file without a name (it is gone when closed).
    void abandon();

private:
    // A name nothing else has, beside `near`, for the moment before a rename.
    bool link_privately(const std::string& near, std::string& name);

    File file_;
    std::string private_name_;   // only where unnamed files cannot be made
    bool synced_ = false;
};

}  // namespace platform
