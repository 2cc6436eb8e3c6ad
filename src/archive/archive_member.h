// One entry of a node's archive read into memory, for looking into a zipped
// packet without unpacking it into a folder or changing the archive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packet/packet_identity.h"
#include "platform/files/files.h"

struct zip;   // libzip's archive

namespace archive {

// The archive one reads entries from: read once, its directory with it, and
// kept while entries are read one after the other, so that a listing of every
// entry of an archive of thousands reads the archive once and not once per
// entry. It is read again only when another archive is named or the one
// read has changed on the disk since.
class ArchiveReader {
public:
    // An entry is read into memory up to the bound the free memory allows
    // when it is read; `largest_entry` sets the bound instead.
    ArchiveReader() = default;
    explicit ArchiveReader(std::uint64_t largest_entry) : largest_entry_(largest_entry) {}
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The bytes of the entry at `index` (its place in the archive's central
    // directory, as ZipEntry::index gives it), whose name must be `name`
    // without regard to case. Nothing, with `problem` set, when the archive
    // cannot be read, has no such entry, the entry's data is damaged or larger
    // than the archive says, or the entry is larger than `largest_entry`.
    std::optional<std::vector<std::uint8_t>> read(const std::string& archive_path, std::int32_t index,
                                                  const std::string& name, std::string& problem);

private:
    bool open(const std::string& archive_path, std::string& problem);
    void close();

    std::optional<std::uint64_t> largest_entry_;
    std::string path_;
    platform::FileStamp stamp_;
    std::string bytes_;          // the archive, which the library reads in place
    ::zip* archive_ = nullptr;
};

// The most bytes of one entry read into memory when the system has `free`
// bytes of memory available: half of it (the packet's index and the output
// need room too), never more than 2 GiB.
std::uint64_t largest_entry_in_memory(std::uint64_t free);

// One entry read by a reader of its own (see ArchiveReader::read).
std::optional<std::vector<std::uint8_t>> read_archive_member(const std::string& archive_path, std::int32_t index,
                                                              const std::string& name, std::string& problem);

// Whether the file at `archive_path` is a zip archive (it has the end record
// every archive ends in); false, with `problem` set, when it is not or cannot
// be opened. The node list takes such a file for an archive without entries;
// a script is told.
bool is_zip_archive(const std::string& archive_path, std::string& problem);

// The places of the entries named `name` (without regard to case), in the
// order the archive holds them; nothing, with `problem` set, when the archive
// cannot be opened.
std::optional<std::vector<std::int32_t>> archive_entries_named(const std::string& archive_path,
                                                                const std::string& name, std::string& problem);

// The size and CRC-32 of each entry named `name` (without regard to case), as
// the archive's central directory gives them; none, with `problem` set, when
// the archive cannot be read.
std::vector<packet::PacketIdentity> archive_entry_identities(const std::string& archive_path, const std::string& name,
                                                             std::string& problem);

}  // namespace archive
