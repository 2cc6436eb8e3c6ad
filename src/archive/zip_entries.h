// The entries of a node's zip archive, read from the archive's local file
// headers one after the other. The archive is outside data: every length in it
// is checked against the file before it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace archive {

struct ZipEntry {
    std::string name;              // as stored, all of it
    std::uint32_t size = 0;        // uncompressed
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
    // Its place in the central directory counted from 0, as the archivers
    // (and the archive library) number entries; -1 when the directory does
    // not list it. Two entries may share a name; this tells them apart.
    std::int32_t index = -1;
};

// One entry as the archive's central directory gives it: where it lies, and
// its sizes, for the entries whose local header leaves them to a data
// descriptor after the data.
struct CentralEntry {
    std::int32_t index = 0;   // its place in the directory
    std::int64_t header_offset = 0;
    std::uint32_t compressed_size = 0;
    std::uint32_t size = 0;
};

// How many times any archive's central directory has been read in this
// process (by a ZipArchive or an ArchiveReader): the benchmarks and tests see
// from it that a listing reads each archive's directory a fixed number of
// times, however many entries it has. The readers count each read they make.
std::uint64_t central_directory_reads();
void count_central_directory_read();

class ZipArchive {
public:
    // `path` is a DOS path; opened read-only, shared with other programs.
    bool open(const std::string& path);
    void close() { file_.close(); }

    // The next entry, or nothing at the end of the local headers: at the
    // central directory, at the end of the file, or at the first block that is
    // no local header (a damaged archive keeps the entries before it).
    std::optional<ZipEntry> read_zip_entry();

    // Whether the file ends in a zip archive's end record: a file that is no
    // archive at all (garbage, empty) has none, and no entries either.
    bool has_end_record();

private:
    bool read_at(std::int64_t offset, std::uint8_t* buffer, std::size_t n);
    void read_central_directory();
    static void read_zip64_fields(const std::uint8_t* extra, std::size_t length, std::uint64_t& size,
                                  std::uint64_t& compressed, std::uint64_t& offset);
    const CentralEntry* central_entry(std::int64_t header_offset) const;
    std::optional<std::int64_t> next_header_after(std::int64_t header_offset) const;

    platform::File file_;
    std::int64_t length_ = 0;
    std::int64_t next_ = 0;   // where the next local header should begin
    bool central_read_ = false;
    bool end_record_ = false;
    std::vector<CentralEntry> central_;   // sorted by header_offset
};

}  // namespace archive
