/*
 * Reads entries out of a zip archive held whole in memory, and answers which entries bear a name.
 * ArchiveReader keeps the archive's bytes, libzip's handle over them, and the path and disk stamp
 * they came from, so a later read can tell whether they still serve. Its read opens if needed,
 * checks the entry against the listing and the size bounds, then unpacks it. Failures leave a text
 * in `problem`.
 */
#include "archive/archive_member.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "archive/zip_entries.h"
#include "platform/files/files.h"
#include "platform/system/ascii_case.h"
#include "platform/system/system.h"

namespace archive {

namespace {

// An entry larger than this is not read into memory (packets are far smaller).
constexpr std::uint64_t kLargestMember = std::uint64_t{1} << 31;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

std::string size_text(std::uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

// The archive held in `bytes` (which must outlive it), read-only.
std::unique_ptr<zip_t, ArchiveCloser> open_in_memory(const std::string& bytes, std::string& problem) {
    count_central_directory_read();
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip neither copies nor frees it.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        problem = zip_error_strerror(&error);
        zip_error_fini(&error);
        return nullptr;
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // Only a successful open takes the source over, so after a failure it is freed here. The
        // text is copied into `problem` before zip_error_fini, which releases it.
        zip_source_free(source);
        problem = zip_error_strerror(&error);
    }
    zip_error_fini(&error);
    return archive;
}

}  // namespace

// With 1 GiB free the bound is 512 MiB; with 8 GiB, half would be 4 GiB and the 2 GiB cap applies.
std::uint64_t largest_entry_in_memory(std::uint64_t free) { return std::min(free / 2, kLargestMember); }

ArchiveReader::~ArchiveReader() { close(); }

// The handle goes before the bytes, which libzip reads in place. A null archive_ afterwards makes
// the next read open again, and a second close does nothing.
void ArchiveReader::close() {
    if (archive_ != nullptr) zip_discard(archive_);
    archive_ = nullptr;
    path_.clear();
    bytes_.clear();
}

bool ArchiveReader::open(const std::string& archive_path, std::string& problem) {
    close();
    platform::FileStamp stamp;
    std::optional<std::string> bytes = platform::read_whole_file(archive_path, &stamp);
    if (!bytes) {
        problem = std::strerror(errno);
        return false;
    }
    // Moved into the member before the source is made, because the source keeps the pointer that
    // data() gives.
    bytes_ = std::move(*bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    if (source == nullptr) {
        problem = zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    count_central_directory_read();
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive_ == nullptr) {
        zip_source_free(source);
        problem = zip_error_strerror(&error);
        zip_error_fini(&error);
        bytes_.clear();
        return false;
    }
    zip_error_fini(&error);
    // Set only once the archive is open, so that path_ and stamp_ describe the bytes behind
    // archive_.
    path_ = archive_path;
    stamp_ = stamp;
    return true;
}

std::optional<std::vector<std::uint8_t>> ArchiveReader::read(const std::string& archive_path, std::int32_t index,
                                                             const std::string& name, std::string& problem) {
    // The archive read before, while it is still what is on the disk.
    const std::optional<platform::FileStamp> now = platform::file_stamp(archive_path);
    const bool reusable = archive_ != nullptr && path_ == archive_path && now && now->unchanged_since(stamp_);
    if (!reusable && !open(archive_path, problem)) return std::nullopt;
    // Checked before the casts below, where -1 would become the largest 64-bit index.
    if (index < 0) {
        problem = "not listed in the archive's directory";
        return std::nullopt;
    }

    zip_stat_t stat;
    zip_stat_init(&stat);
    // The name is compared too, since an index from an earlier listing may point elsewhere once
    // the archive has changed.
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || stat.name == nullptr ||
        !platform::equal_ignoring_case(stat.name, name)) {
        problem = "no such entry";
        return std::nullopt;
    }
    // The fixed 2 GiB limit holds even when `largest_entry` was given larger.
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kLargestMember) {
        problem = "entry too large";
        return std::nullopt;
    }
    const std::uint64_t largest = largest_entry_ ? *largest_entry_ : largest_entry_in_memory(platform::free_memory());
    if (stat.size > largest) {
        problem = "the entry's " + size_text(stat.size) + " are more than the free memory allows (" +
                  size_text(largest) + ")";
        return std::nullopt;
    }
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
    if (!entry) {
        problem = zip_strerror(archive_);
        return std::nullopt;
    }
    // No more than the archive says the entry holds, and all of that.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.size) + 1);
    // The buffer has one spare byte. For an entry listed with 10 bytes, an 11th makes `got` 11 and
    // is refused; without the spare the excess would go unseen. Reading on until 0 also lets
    // libzip check the CRC-32, whose mismatch comes back as a negative count.
    std::size_t got = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            problem = zip_file_strerror(entry.get());
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got > stat.size) {
            problem = "entry larger than the archive says";
            return std::nullopt;
        }
    }
    if (got != stat.size) {
        problem = "entry shorter than the archive says";
        return std::nullopt;
    }
    bytes.resize(got);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> read_archive_member(const std::string& archive_path, std::int32_t index,
                                                              const std::string& name, std::string& problem) {
    // Each call loads the whole archive; for many entries keep one ArchiveReader.
    ArchiveReader reader;
    return reader.read(archive_path, index, name, problem);
}

bool is_zip_archive(const std::string& archive_path, std::string& problem) {
    ZipArchive archive;
    if (!archive.open(archive_path)) {
        problem = std::strerror(errno);
        return false;
    }
    // Only the end record is asked for, so an archive without entries passes.
    if (archive.has_end_record()) return true;
    problem = "not a zip archive";
    return false;
}

std::optional<std::vector<std::int32_t>> archive_entries_named(const std::string& archive_path,
                                                                const std::string& name, std::string& problem) {
    ZipArchive archive;
    if (!archive.open(archive_path)) {
        problem = std::strerror(errno);
        return std::nullopt;
    }
    // The walk follows the local headers and ends at the first that does not read. No match gives
    // an empty list.
    std::vector<std::int32_t> places;
    while (const std::optional<ZipEntry> entry = archive.read_zip_entry())
        if (platform::equal_ignoring_case(entry->name, name)) places.push_back(entry->index);
    archive.close();
    return places;
}

std::vector<packet::PacketIdentity> archive_entry_identities(const std::string& archive_path, const std::string& name,
                                                             std::string& problem) {
    const std::optional<std::string> archive_bytes = platform::read_whole_file(archive_path);
    if (!archive_bytes) {
        problem = std::strerror(errno);
        return {};
    }
    // Declared after archive_bytes, so it is destroyed first, while the buffer it reads is still
    // there.
    std::unique_ptr<zip_t, ArchiveCloser> archive = open_in_memory(*archive_bytes, problem);
    if (!archive) return {};
    std::vector<packet::PacketIdentity> identities;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 || stat.name == nullptr ||
            !platform::equal_ignoring_case(stat.name, name))
            continue;
        // An entry lacking either value is left out. Two entries of one name give two identities,
        // in the directory's order.
        if ((stat.valid & ZIP_STAT_SIZE) && (stat.valid & ZIP_STAT_CRC))
            identities.push_back({static_cast<std::int64_t>(stat.size), stat.crc});
    }
    return identities;
}

}  // namespace archive
