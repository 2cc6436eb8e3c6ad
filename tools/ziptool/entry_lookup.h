// Finding an archive's entry by a file's name, the way the DOS archivers did:
// without regard to case and to any directory stored with the entry. An
// archive may hold two entries of one name (or of names that differ only in
// case); the one meant is then named by its place in the archive too.
#pragma once

#include <zip.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ziptool {

// The part after the last slash or backslash.
std::string base_name(const std::string& path);

// A name that can only mean a file in the current directory: not empty, no
// slash or backslash, no "..".
bool is_plain_name(const std::string& name);

// The entry a command line means: the one answering to `name`, at `index`
// when one is given. The index is the entry's place in the archive's central
// directory counted from 0, as the archive library numbers its entries.
struct EntryName {
    std::string name;
    std::optional<zip_uint64_t> index = std::nullopt;
};

// Whether `argument` is meant as the option that gives an entry's index: it
// begins with "-#".
bool is_index_option(const std::string& argument);
// The index an index option gives: "-#" and its decimal digits. Nothing when
// `argument` is not of that form.
std::optional<zip_uint64_t> index_option(const std::string& argument);

struct FoundEntry {
    enum class Result { found, missing, ambiguous };
    Result result = Result::missing;
    zip_uint64_t index = 0;   // when found
};

// With an index: that entry, when its whole name is `name` regardless of
// case. Without: the entry whose whole name is `name` regardless of case, or
// else the one whose name without its directory part is; ambiguous when two
// entries answer in the same way, so that neither is taken for the other.
// Directory entries never match.
FoundEntry find_entry(zip_t* archive, const EntryName& entry);

// The one line saying why `found` is no entry to work on.
std::string lookup_failure(const FoundEntry& found, const EntryName& entry, const std::string& archive_path);

}  // namespace ziptool
