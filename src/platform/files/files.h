// platform/files/ owns everything the program does with the file system:
// opening, reading and writing files, copies, the durable replacement of a
// file (copy, sync, rename, directory sync), locks, directory search by DOS
// wildcard and DOS paths turned into Linux ones. It never touches the
// terminal; it shares only platform/system/ with platform/terminal/.
//
// Files, DOS paths and directory search. This header is the interface of the
// files that have none of their own; each part below names the file that
// defines it: dos_path.cpp, file.cpp (with memory_file.cpp and file_copy.cpp),
// file_ops.cpp, replace_file.cpp, dir_search.cpp and wildcard.cpp.
//
// Paths from host files and the command line are DOS paths: a backslash is a
// directory separator, and a drive prefix "X:" stands for the value of the
// environment variable NETLOUPE_DRIVE_X (the rest of the path is taken from
// "/" without it). A name that does not exist in the exact case is found
// case-insensitively, component by component. Plain Linux paths work unchanged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// dos_path.cpp: the Linux path for a DOS path. Components that exist are matched without
// regard to case; the rest are kept as given (so new files get the given name).
std::string resolve_path(const std::string& dos_path);

// What tells whether another program changed a file: which file it is
// (device and inode), its size, and its modification and change times. The
// change time moves with every write and every touch of the other times, so
// an edit that puts the modification time back is still seen.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool read_only = false;   // no write permission bit at all, as DOS's read-only attribute
    std::uint32_t mode = 0;   // the kind of file and its permission bits, as Linux keeps them
    bool operator==(const FileStamp&) const = default;
    bool same_file_as(const FileStamp& other) const { return device == other.device && inode == other.inode; }
    // Whether it is still the same file with the same content: another file
    // renamed into its place, or any write to it, gives false.
    bool unchanged_since(const FileStamp& other) const {
        return same_file_as(other) && size == other.size && modified_ns == other.modified_ns &&
               changed_ns == other.changed_ns;
    }
};

class File;

// Which side of a copy failed.
enum class CopyFailure { none, read, write };

// file_copy.cpp: appends bytes offset .. offset + length - 1 of `from` to what was written
// to `to`, byte for byte: inside the kernel where the file systems allow it
// (copy_file_range), else through reads and writes of about 1 MB. A source
// that ends sooner is a read failure. On failure errno says why.
CopyFailure copy_file_bytes(File& from, std::int64_t offset, std::int64_t length, File& to);

// file.cpp: a binary file behind a small stream buffer; closed by its
// destructor (open_memory is in memory_file.cpp).
class File {
public:
    enum class Mode {
        read,         // existing file, read-only, shared with other programs
        read_write,   // existing file
        create,       // new or emptied file, write-only
        append,       // created when missing, writes at the end
    };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // `path` is a DOS path (resolved as above). Returns false and leaves the
    // file closed on failure; errno tells why. Reading takes regular files
    // only (symbolic links followed): a FIFO, a device or a socket is refused
    // at once with EINVAL, a directory in any mode with EISDIR. Opening for
    // reading never waits for the writer of a FIFO.
    bool open(const std::string& path, Mode mode, std::size_t buffer_size = 512);
    // Takes over an open descriptor (closed with the file; closed at once on
    // failure); `path` is the name it goes by in messages.
    bool open_descriptor(int fd, Mode mode, const std::string& path, std::size_t buffer_size = 512);
    // A read-only file that lives in memory only, holding `bytes`, under the
    // name `name` (for messages): a zipped packet looked into without being
    // unpacked anywhere. False with errno set when there is no room.
    bool open_memory(const std::string& name, const std::vector<std::uint8_t>& bytes);
    bool is_open() const { return stream_ != nullptr; }
    // The descriptor, for the platform layer's own work on the file; -1 when closed.
    int descriptor() const;
    // Returns false when buffered data could not be written out.
    bool close();

    std::size_t read(void* buffer, std::size_t n);
    // Reads up to `n` bytes from `offset` on, past the stream and without
    // moving it; fewer at the end of the file (errno 0 then) or on a read
    // error (errno set).
    std::size_t read_at(std::int64_t offset, void* buffer, std::size_t n);
    bool write(const void* buffer, std::size_t n);
    bool seek(std::int64_t offset);              // from the start
    bool seek_relative(std::int64_t offset);
    std::int64_t tell() const;
    std::int64_t length() const;
    // Flushes the stream and the file's data to the disk.
    bool sync();
    // The Linux path the file was opened under.
    const std::string& path() const { return path_; }
    // Size and modification time of the open file (see FileStamp).
    std::optional<FileStamp> stamp() const;
    // Whether `path` (a DOS path) names this very file on the disk, also
    // under another name or through a link.
    bool is_same_file(const std::string& path) const;

private:
    friend CopyFailure copy_file_bytes(File& from, std::int64_t offset, std::int64_t length, File& to);

    std::FILE* stream_ = nullptr;
    std::string path_;
    Mode mode_ = Mode::read;
};

// Opens `path` (a DOS path) for reading as File::open does, regular files
// only, for a library that takes over a descriptor: the caller closes it with
// close_descriptor unless it handed it on. -1 with errno set on failure.
int open_for_reading(const std::string& path);
void close_descriptor(int fd);

// file_ops.cpp: the functions below take DOS paths too and resolve them as
// above.
std::optional<FileStamp> file_stamp(const std::string& path);

// The whole content of the file at `path`, opened as File::open reads it
// (regular files only), or nothing with errno set. A read that fails part way
// is a failure, never a shorter content, so that it is told by its own reason.
// `stamp`, when given, gets the open file's stamp.
std::optional<std::string> read_whole_file(const std::string& path, FileStamp* stamp = nullptr);

// The file's bytes as they stand, for a read-only search of many files: a
// path that names a file as it is given is taken without resolving it (its
// folders are not looked through one by one), and the file is read whole in
// one go, without the stream, the locks or the stamp a packet that may be
// saved needs. Regular files only, as File::open reads them; nothing, with
// errno set, otherwise.
std::optional<std::vector<std::uint8_t>> read_file_snapshot(const std::string& path);

// The same read a stretch at a time into memory the caller keeps (and
// reuses): for a search of a large packet, which then holds only the
// stretch it works on. Its length is the file's at open.
class SnapshotReader {
public:
    SnapshotReader() = default;
    ~SnapshotReader();
    SnapshotReader(const SnapshotReader&) = delete;
    SnapshotReader& operator=(const SnapshotReader&) = delete;

    // False with errno set, as read_file_snapshot.
    bool open(const std::string& path);
    std::size_t size() const { return size_; }
    // Bytes [offset, offset + n) into `into`: how many were read (fewer
    // where the file ends sooner), or -1 with errno set for a read error.
    long long read(std::size_t offset, std::uint8_t* into, std::size_t n);

private:
    int fd_ = -1;
    std::size_t size_ = 0;
};

bool file_exists(const std::string& path);
bool remove_file(const std::string& path);

// What a name stands for itself, a symbolic link not followed.
enum class NameKind { none, regular_file, symbolic_link, directory, other };
NameKind name_kind(const std::string& path);
// Whether `path` is itself (not through a link) the file `stamp` was taken of.
bool name_is_file(const std::string& path, const FileStamp& stamp);

// Whether `path` could be deleted or replaced: it is not read-only and its
// directory may be written. Read-only is judged from the file's permission bits
// (as DOS's attribute, so it holds for root too); the directory through
// access(), which also sees read-only file systems.
bool can_replace(const std::string& path);

// The path of the file itself, symbolic links followed, so that a file
// replaced through a link is the one the link points to; `path` as resolved
// when that cannot be worked out.
std::string link_target_path(const std::string& path);

// `path` (a DOS path) as an absolute Linux path, symbolic links followed
// where it exists, so that it names the same file from any directory.
std::string absolute_path(const std::string& path);

// The directory that holds `path` (a DOS path): "." for a bare name.
std::string directory_holding(const std::string& path);

// replace_file.cpp: puts `from` in place of `to` in one atomic step, durably (the directory is
// synced too). When the two lie on different file systems the file is first
// copied into a temporary file beside `to`, synced, and renamed over it; `from`
// is removed afterwards. Returns false with errno set on failure; `to` is then
// untouched.
bool replace_file(const std::string& from, const std::string& to);

// dir_search.cpp: one directory entry as a DOS directory search gives it.
struct DirEntry {
    std::string name;        // upper case
    std::int64_t size = 0;
    std::uint16_t dos_time = 0;   // hours << 11 | minutes << 5 | seconds / 2
    std::uint16_t dos_date = 0;   // (year - 1980) << 9 | month << 5 | day
    std::int64_t modified = 0;    // seconds since 1970
};

// Regular files in `directory` (a DOS path) whose names match `pattern`
// (DOS wildcards ? and *, without regard to case), sorted by name.
std::vector<DirEntry> find_files(const std::string& directory, const std::string& pattern);

// The regular files in `directory` (a DOS path) whose names `wanted` takes, in
// one pass over the directory, in the order it gives them; only those are
// looked at further. For a folder of thousands of files read for many names
// at once. The names (upper case) of the other entries it takes (a
// directory, a FIFO, a device) go into `not_regular` when it is given.
std::vector<DirEntry> list_files(const std::string& directory, const std::function<bool(std::string_view)>& wanted,
                                 std::vector<std::string>* not_regular = nullptr);

// wildcard.cpp: a DOS-style wildcard match without regard to case: ? is one character, * any
// run of characters; a pattern ending in ".*" also matches a name without a
// dot (so "*.*" matches every name).
bool wildcard_match(const std::string& pattern, const std::string& name);

}  // namespace platform
