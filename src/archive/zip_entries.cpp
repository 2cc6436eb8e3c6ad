#include "archive/zip_entries.h"

#include <algorithm>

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

// The central directory through the end record in the archive's last bytes.
// Entries that do not read whole, or that need the 64-bit extension, are left
// out (the others keep their places): an entry with a data descriptor that is
// not found there ends the walk.
void ZipArchive::read_central_directory() {
    if (central_read_) return;
    central_read_ = true;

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

    const std::uint16_t count = get_u16(tail.data() + end + 10);
    const std::uint32_t directory = get_u32(tail.data() + end + 16);
    if (directory == kZip64Marker) return;

    std::int64_t at = directory;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t header[kCentralHeaderSize];
        if (!read_at(at, header, sizeof header) || get_u32(header) != kCentralSignature) break;
        CentralEntry entry;
        entry.index = i;
        entry.compressed_size = get_u32(header + 20);
        entry.size = get_u32(header + 24);
        const std::uint32_t offset = get_u32(header + 42);
        entry.header_offset = offset;
        if (entry.compressed_size != kZip64Marker && entry.size != kZip64Marker && offset != kZip64Marker)
            central_.push_back(entry);
        at += static_cast<std::int64_t>(kCentralHeaderSize) + get_u16(header + 28) + get_u16(header + 30) +
              get_u16(header + 32);
    }
    std::sort(central_.begin(), central_.end(),
              [](const CentralEntry& a, const CentralEntry& b) { return a.header_offset < b.header_offset; });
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
