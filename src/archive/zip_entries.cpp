#include "archive/zip_entries.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "archive/zip_format.h"
#include "packet/little_endian.h"

namespace archive {

namespace {

using packet::get_u16;
using packet::get_u32;

using namespace zip_format;

}  // namespace

bool ZipArchive::open(const std::string& path) {
    if (!file_.open(path, platform::File::Mode::read)) return false;
    length_ = file_.length();
    next_ = 0;
    central_read_ = false;
    end_record_ = false;
    central_.clear();
    return length_ >= 0;
}

bool ZipArchive::has_end_record() {
    read_central_directory();
    return end_record_;
}

bool ZipArchive::read_at(std::int64_t offset, std::uint8_t* buffer, std::size_t n) {
    if (offset < 0 || offset > length_ || static_cast<std::uint64_t>(length_ - offset) < n) return false;
    return file_.seek(offset) && file_.read(buffer, n) == n;
}

std::optional<ZipEntry> ZipArchive::read_zip_entry() {
    const std::int64_t at = next_;
    std::uint8_t header[kLocalHeaderSize];
    if (!read_at(at, header, sizeof header) || get_u32(header) != kLocalSignature) return std::nullopt;

    const std::uint16_t flags = get_u16(header + 6);
    const std::uint32_t compressed = get_u32(header + 18);
    ZipEntry entry;
    entry.dos_time = get_u16(header + 10);
    entry.dos_date = get_u16(header + 12);
    entry.size = get_u32(header + 22);
    const std::uint16_t name_length = get_u16(header + 26);
    const std::uint16_t extra_length = get_u16(header + 28);

    entry.name.assign(name_length, '\0');
    if (!read_at(at + static_cast<std::int64_t>(kLocalHeaderSize), reinterpret_cast<std::uint8_t*>(entry.name.data()),
                 name_length))
        return std::nullopt;

    read_central_directory();
    const CentralEntry* central = central_entry(at);
    if (central != nullptr) entry.index = central->index;
    if (flags & kHasDataDescriptor) {
        // The sizes follow the data, so the central directory has to tell
        // them and where the next entry begins.
        if (central == nullptr) return std::nullopt;
        entry.size = central->size;
        const std::optional<std::int64_t> next = next_header_after(at);
        next_ = next ? *next : length_;
        return entry;
    }
    next_ = at + static_cast<std::int64_t>(kLocalHeaderSize) + name_length + extra_length + compressed;
    return entry;
}

namespace {

std::atomic<std::uint64_t> directory_reads{0};

std::uint64_t get_u64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(get_u32(p)) | (static_cast<std::uint64_t>(get_u32(p + 4)) << 32);
}

// Where the directory lies and how many records it has, from the end record,
// or from the 64-bit end record that a locator just before it points to when
// a field of the end record is too small (more than 65,534 entries, an
// archive past 4 GiB).
struct DirectoryPlace {
    std::uint64_t count = 0;
    std::uint64_t offset = 0;
};

}  // namespace

std::uint64_t central_directory_reads() { return directory_reads.load(std::memory_order_relaxed); }

void count_central_directory_read() { directory_reads.fetch_add(1, std::memory_order_relaxed); }

// The central directory through the end record in the archive's last bytes,
// read in one piece. Entries that do not read whole, or whose sizes do not
// fit 32 bits, are left out (the others keep their places): an entry with a
// data descriptor that is not found there ends the walk.
void ZipArchive::read_central_directory() {
    if (central_read_) return;
    central_read_ = true;
    count_central_directory_read();

    const std::int64_t tail_size =
        std::min<std::int64_t>(length_, static_cast<std::int64_t>(kEndRecordSize + kMaxCommentSize));
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(tail_size));
    if (tail.size() < kEndRecordSize || !read_at(length_ - tail_size, tail.data(), tail.size())) return;
    std::size_t end = tail.size() - kEndRecordSize + 1;
    do {
        --end;
        if (get_u32(tail.data() + end) == kEndSignature) break;
    } while (end > 0);
    if (get_u32(tail.data() + end) != kEndSignature) return;
    end_record_ = true;

    DirectoryPlace place{get_u16(tail.data() + end + 10), get_u32(tail.data() + end + 16)};
    if (place.count == 0xFFFF || place.offset == kZip64Marker) {
        // The 64-bit end record, where a locator points to one; without it
        // 65,535 entries are what they say.
        const std::int64_t end_at = length_ - tail_size + static_cast<std::int64_t>(end);
        std::uint8_t locator[kZip64LocatorSize];
        std::uint8_t record[kZip64EndRecordSize];
        if (end_at >= static_cast<std::int64_t>(kZip64LocatorSize) &&
            read_at(end_at - static_cast<std::int64_t>(kZip64LocatorSize), locator, sizeof locator) &&
            get_u32(locator) == kZip64LocatorSignature && get_u64(locator + 8) < static_cast<std::uint64_t>(length_) &&
            read_at(static_cast<std::int64_t>(get_u64(locator + 8)), record, sizeof record) &&
            get_u32(record) == kZip64EndSignature)
            place = {get_u64(record + 32), get_u64(record + 48)};
    }
    if (place.offset >= static_cast<std::uint64_t>(length_)) return;

    // Read in one piece, to the end of the file (the records lie before the
    // end record); every record takes at least its fixed part, so a count
    // larger than that can hold is cut.
    const std::uint64_t directory_size = static_cast<std::uint64_t>(length_) - place.offset;
    place.count = std::min<std::uint64_t>(place.count, directory_size / kCentralHeaderSize);
    std::vector<std::uint8_t> directory(static_cast<std::size_t>(directory_size));
    if (!read_at(static_cast<std::int64_t>(place.offset), directory.data(), directory.size())) return;

    central_.reserve(static_cast<std::size_t>(place.count));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < place.count; ++i) {
        if (directory.size() - at < kCentralHeaderSize) break;
        const std::uint8_t* header = directory.data() + at;
        if (get_u32(header) != kCentralSignature) break;
        const std::size_t name_length = get_u16(header + 28), extra_length = get_u16(header + 30);
        const std::size_t record_size = kCentralHeaderSize + name_length + extra_length + get_u16(header + 32);
        if (directory.size() - at < record_size) break;
        std::uint64_t size = get_u32(header + 24), compressed = get_u32(header + 20), offset = get_u32(header + 42);
        read_zip64_fields(header + kCentralHeaderSize + name_length, extra_length, size, compressed, offset);
        if (size < kZip64Marker && compressed < kZip64Marker && offset < static_cast<std::uint64_t>(length_) &&
            i <= static_cast<std::uint64_t>(INT32_MAX))
            central_.push_back({static_cast<std::int32_t>(i), static_cast<std::int64_t>(offset),
                                static_cast<std::uint32_t>(compressed), static_cast<std::uint32_t>(size)});
        at += record_size;
    }
    std::sort(central_.begin(), central_.end(),
              [](const CentralEntry& a, const CentralEntry& b) { return a.header_offset < b.header_offset; });
}

// The 64-bit values of a central record's extra field, for the fields that
// hold the marker, in the order the format gives them.
void ZipArchive::read_zip64_fields(const std::uint8_t* extra, std::size_t length, std::uint64_t& size,
                                   std::uint64_t& compressed, std::uint64_t& offset) {
    for (std::size_t at = 0; length - at >= 4;) {
        const std::uint16_t id = get_u16(extra + at);
        const std::size_t data_size = get_u16(extra + at + 2);
        if (length - at - 4 < data_size) return;
        if (id == kZip64ExtraId) {
            const std::uint8_t* field = extra + at + 4;
            std::size_t left = data_size;
            for (std::uint64_t* value : {&size, &compressed, &offset}) {
                if (*value != kZip64Marker) continue;
                if (left < 8) return;
                *value = get_u64(field);
                field += 8;
                left -= 8;
            }
            return;
        }
        at += 4 + data_size;
    }
}

const CentralEntry* ZipArchive::central_entry(std::int64_t header_offset) const {
    const auto it = std::lower_bound(
        central_.begin(), central_.end(), header_offset,
        [](const CentralEntry& entry, std::int64_t offset) { return entry.header_offset < offset; });
    return it != central_.end() && it->header_offset == header_offset ? &*it : nullptr;
}

std::optional<std::int64_t> ZipArchive::next_header_after(std::int64_t header_offset) const {
    const auto it = std::upper_bound(
        central_.begin(), central_.end(), header_offset,
        [](std::int64_t offset, const CentralEntry& entry) { return offset < entry.header_offset; });
    if (it == central_.end()) return std::nullopt;
    return it->header_offset;
}

}  // namespace archive
