// An archive rewritten with one entry put in and every other byte kept: each
// other entry's local header, data and data descriptor, and its central
// record, are copied as they stand; only the offsets in the central records
// follow the entries' new places. The archive library would rebuild the other
// entries' local headers on a rewrite (extra fields reordered, data
// descriptors dropped), which changes bytes that no update asked to change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ziptool {

// The parts of an archive the splice moves, for archives of the plain form: one
// disk, no 64-bit extension, the central directory right before its end record,
// every central record pointing at a local header of its own.
struct ArchiveLayout {
    struct Record {
        std::size_t at = 0, size = 0;   // the central record's bytes
        std::uint32_t local_offset = 0;
        std::string name;
    };
    std::vector<Record> records;   // in central directory order
    std::size_t directory_offset = 0;
    std::size_t end_record_at = 0;
};

// Nothing when `archive` is not of the plain form.
std::optional<ArchiveLayout> read_layout(const std::string& archive);

// `archive` with the entry of central record `replaced` (or, when -1, a new
// last entry) taken from `one_entry`, an archive of that one entry. Nothing
// when either is not of the plain form or the result outgrows 32-bit offsets.
std::optional<std::string> splice_entry(const std::string& archive, long replaced, const std::string& one_entry);

}  // namespace ziptool
