/*
 * Puts one entry into a zip archive, with both archives held whole in strings. read_layout finds
 * the end record, walks the central directory and refuses whatever it can't account for byte by
 * byte; splice_entry runs it on both inputs before it copies anything. The result is then built
 * front to back: leading bytes, local parts in file order, central records in directory order, end
 * record. Those two orders may differ, so new_offsets, indexed by directory position, carries each
 * entry's new place from the first pass to the second. The inputs are never changed, and a failure
 * gives nothing.
 */
#include "ziptool/archive_splice.h"

#include <algorithm>
#include <limits>

#include "archive/zip_format.h"
#include "packet/little_endian.h"

namespace ziptool {

namespace {

using packet::get_u16;
using packet::get_u32;

using namespace archive::zip_format;

// Does no range check: callers make sure that the bytes they read lie inside the string.
const std::uint8_t* bytes_at(const std::string& s, std::size_t at) {
    return reinterpret_cast<const std::uint8_t*>(s.data()) + at;
}

// The end record whose comment reaches exactly to the end of the archive.
std::optional<std::size_t> find_end_record(const std::string& archive) {
    if (archive.size() < kEndRecordSize) return std::nullopt;
    const std::size_t lowest = archive.size() > kEndRecordSize + kMaxCommentSize
                                   ? archive.size() - kEndRecordSize - kMaxCommentSize
                                   : 0;
    // Runs from the last possible place down to lowest, both included. With a 22-byte end record
    // and a 100-byte archive, at starts at 79 and is lowered before use, so 78 is tried first and
    // 0 last, without the unsigned value wrapping inside the loop.
    for (std::size_t at = archive.size() - kEndRecordSize + 1; at-- > lowest;) {
        const std::uint8_t* end = bytes_at(archive, at);
        if (get_u32(end) == kEndSignature && at + kEndRecordSize + get_u16(end + 20) == archive.size()) return at;
    }
    return std::nullopt;
}

void set_u32(std::string& s, std::size_t at, std::uint32_t value) {
    packet::put_u32(reinterpret_cast<std::uint8_t*>(s.data()) + at, value);
}
void set_u16(std::string& s, std::size_t at, std::uint16_t value) {
    packet::put_u16(reinterpret_cast<std::uint8_t*>(s.data()) + at, value);
}

}  // namespace

std::optional<ArchiveLayout> read_layout(const std::string& archive) {
    const std::optional<std::size_t> end_at = find_end_record(archive);
    if (!end_at) return std::nullopt;
    const std::uint8_t* end = bytes_at(archive, *end_at);
    const std::uint16_t count = get_u16(end + 10);
    const std::uint32_t directory_size = get_u32(end + 12);
    const std::uint32_t directory_offset = get_u32(end + 16);
    // The offset is compared with the end record's place before the subtraction, which would
    // otherwise wrap. The directory must fill the gap exactly: with the end record at 1000 and an
    // offset of 900, only a size of 100 passes.
    if (get_u16(end + 4) != 0 || get_u16(end + 6) != 0 || get_u16(end + 8) != count || count == 0xFFFF ||
        directory_offset == kZip64Marker || static_cast<std::size_t>(directory_offset) > *end_at ||
        *end_at - directory_offset != directory_size)
        return std::nullopt;

    ArchiveLayout layout;
    layout.directory_offset = directory_offset;
    layout.end_record_at = *end_at;
    std::size_t at = directory_offset;
    for (std::uint16_t i = 0; i < count; ++i) {
        // at never passes the end record, because each record is checked to fit before at moves
        // on, so this subtraction can't wrap.
        if (*end_at - at < kCentralHeaderSize) return std::nullopt;
        const std::uint8_t* record = bytes_at(archive, at);
        if (get_u32(record) != kCentralSignature) return std::nullopt;
        // The name, extra field and comment follow the fixed header, and their three lengths give
        // the step to the next record.
        const std::size_t size =
            kCentralHeaderSize + get_u16(record + 28) + get_u16(record + 30) + get_u16(record + 32);
        const std::uint32_t local = get_u32(record + kLocalOffsetField);
        // The tests on local come in this order so that the subtraction can't wrap and the
        // signature is read only where a whole local header fits before the directory.
        if (*end_at - at < size || get_u32(record + 20) == kZip64Marker || get_u32(record + 24) == kZip64Marker ||
            local > directory_offset || directory_offset - local < kLocalHeaderSize ||
            get_u32(bytes_at(archive, local)) != kLocalSignature)
            return std::nullopt;
        layout.records.push_back({at, size, local, archive.substr(at + kCentralHeaderSize, get_u16(record + 28))});
        at += size;
    }
    if (at != *end_at) return std::nullopt;

    // Each entry's bytes run from its local header to the next one's.
    std::vector<std::uint32_t> offsets;
    for (const ArchiveLayout::Record& r : layout.records) offsets.push_back(r.local_offset);
    std::sort(offsets.begin(), offsets.end());
    // Two records sharing a local header would leave one of them an empty byte range in
    // splice_entry.
    if (std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end()) return std::nullopt;
    return layout;
}

std::optional<std::string> splice_entry(const std::string& archive, long replaced, const std::string& one_entry) {
    const std::optional<ArchiveLayout> old = read_layout(archive);
    const std::optional<ArchiveLayout> added = read_layout(one_entry);
    // The single entry must start at offset 0, so that everything before its directory is its
    // local part and nothing else.
    if (!old || !added || added->records.size() != 1 || added->records[0].local_offset != 0) return std::nullopt;
    if (replaced < -1 || replaced >= static_cast<long>(old->records.size())) return std::nullopt;
    const std::string new_local = one_entry.substr(0, added->directory_offset);
    const std::string new_central = one_entry.substr(added->records[0].at, added->records[0].size);

    // The local parts in the order they lie in the archive; bytes before the
    // first one (a self-extractor's stub) stay in front.
    std::vector<std::size_t> by_offset(old->records.size());
    for (std::size_t i = 0; i < by_offset.size(); ++i) by_offset[i] = i;
    std::sort(by_offset.begin(), by_offset.end(), [&](std::size_t a, std::size_t b) {
        return old->records[a].local_offset < old->records[b].local_offset;
    });
    // Without entries, everything before the directory counts as leading bytes and is kept.
    const std::size_t first = by_offset.empty() ? old->directory_offset : old->records[by_offset[0]].local_offset;
    std::string out = archive.substr(0, first);
    std::vector<std::size_t> new_offsets(old->records.size());
    for (std::size_t k = 0; k < by_offset.size(); ++k) {
        const std::size_t i = by_offset[k];
        new_offsets[i] = out.size();
        if (static_cast<long>(i) == replaced) {
            out += new_local;
        } else {
            const std::size_t from = old->records[i].local_offset;
            // An entry ends where the next one in file order begins, which takes in its data
            // descriptor and any gap. With entries at 0, 300 and 500 and the directory at 900,
            // replacing the second by 150 bytes moves the third to 450 and the directory to 850.
            const std::size_t to =
                k + 1 < by_offset.size() ? old->records[by_offset[k + 1]].local_offset : old->directory_offset;
            out.append(archive, from, to - from);
        }
    }
    const std::size_t added_offset = out.size();
    if (replaced == -1) out += new_local;

    const std::size_t directory_start = out.size();
    // Takes the record by value, so the offset is patched in a copy.
    auto put_record = [&](std::string record, std::size_t offset) {
        set_u32(record, kLocalOffsetField, static_cast<std::uint32_t>(offset));
        out += record;
    };
    for (std::size_t i = 0; i < old->records.size(); ++i) {
        if (static_cast<long>(i) == replaced)
            put_record(new_central, new_offsets[i]);
        else
            put_record(archive.substr(old->records[i].at, old->records[i].size), new_offsets[i]);
    }
    if (replaced == -1) put_record(new_central, added_offset);

    const std::size_t count = old->records.size() + (replaced == -1 ? 1 : 0);
    // Both limits are the values that mark a 64-bit archive. Every offset written is at most
    // out.size(), so this one test covers them all.
    if (count >= 0xFFFF || out.size() >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    std::string end = archive.substr(old->end_record_at);   // the archive's comment with it
    // read_layout demands equal counts in both fields, so both are set.
    set_u16(end, 8, static_cast<std::uint16_t>(count));
    set_u16(end, 10, static_cast<std::uint16_t>(count));
    set_u32(end, 12, static_cast<std::uint32_t>(out.size() - directory_start));
    set_u32(end, 16, static_cast<std::uint32_t>(directory_start));
    out += end;
    return out;
}

}  // namespace ziptool
