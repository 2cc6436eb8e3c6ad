/*
 * Finds the one archive entry that a command line means, by name or by place. index_option reads
 * the place, find_entry looks through the open archive and reports found, ambiguous or neither,
 * and lookup_failure words the last two for the user. Names are compared without regard to case,
 * and directories never match.
 */
#include "ziptool/entry_lookup.h"

#include <cstring>

#include "archive/archiver_arguments.h"
#include "platform/system/ascii_case.h"

namespace ziptool {

namespace {

// The stored name of entry `index` when it is a file's; nothing for a
// directory or an entry without a name.
std::optional<std::string> file_entry_name(zip_t* archive, zip_uint64_t index) {
    // The raw flag gives the name's bytes as stored, without converting their encoding.
    const char* stored = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (stored == nullptr) return std::nullopt;
    const std::string entry = stored;
    if (entry.empty() || entry.back() == '/') return std::nullopt;
    return entry;
}

}  // namespace

std::string base_name(const std::string& path) {
    // Both kinds of slash separate, so DOCS\A.TXT and DOCS/A.TXT both give A.TXT; a path that ends
    // in a slash gives an empty name.
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Two dots are refused anywhere in the name, so A..B is not plain either.
bool is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name.find_first_of("/\\") == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Looks at the prefix only. An argument with bad digits still counts as the option, and
// index_option then returns nothing, which the tools answer with their usage line.
bool is_index_option(const std::string& argument) { return argument.rfind(archive::kEntryIndexOption, 0) == 0; }

std::optional<zip_uint64_t> index_option(const std::string& argument) {
    const std::size_t digits_from = std::strlen(archive::kEntryIndexOption);
    // Nine digits at most: far more entries than an archive without the
    // 64-bit extension holds, and no overflow.
    if (!is_index_option(argument) || argument.size() <= digits_from || argument.size() > digits_from + 9)
        return std::nullopt;
    zip_uint64_t index = 0;
    for (std::size_t i = digits_from; i < argument.size(); ++i) {
        if (argument[i] < '0' || argument[i] > '9') return std::nullopt;
        index = index * 10 + static_cast<zip_uint64_t>(argument[i] - '0');
    }
    return index;
}

FoundEntry find_entry(zip_t* archive, const EntryName& wanted) {
    FoundEntry found;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (wanted.index) {
        if (*wanted.index >= static_cast<zip_uint64_t>(count)) return found;
        const std::optional<std::string> entry = file_entry_name(archive, *wanted.index);
        // A place alone is not enough: the whole stored name there must match too, so an index
        // that no longer fits the archive finds nothing.
        if (entry && platform::equal_ignoring_case(*entry, wanted.name)) {
            found.result = FoundEntry::Result::found;
            found.index = *wanted.index;
        }
        return found;
    }
    int whole_names = 0, base_names = 0;
    zip_uint64_t by_whole_name = 0, by_base_name = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const std::optional<std::string> entry = file_entry_name(archive, i);
        if (!entry) continue;
        if (platform::equal_ignoring_case(*entry, wanted.name)) {
            // Only the first match is remembered, while the count goes on to reveal duplicates.
            if (whole_names++ == 0) by_whole_name = i;
        } else if (platform::equal_ignoring_case(base_name(*entry), wanted.name)) {
            if (base_names++ == 0) by_base_name = i;
        }
    }
    // Whole names win over base names. For A.TXT, the entries OLD/A.TXT and A.TXT give the second
    // one, while OLD/A.TXT and NEW/A.TXT are ambiguous.
    const int matches = whole_names > 0 ? whole_names : base_names;
    if (matches == 0) return found;
    found.result = matches > 1 ? FoundEntry::Result::ambiguous : FoundEntry::Result::found;
    found.index = whole_names > 0 ? by_whole_name : by_base_name;
    return found;
}

std::string lookup_failure(const FoundEntry& found, const EntryName& entry, const std::string& archive_path) {
    // Only a search without an index can be ambiguous, so the advice to give one fits.
    if (found.result == FoundEntry::Result::ambiguous)
        return archive_path + " holds more than one " + entry.name + ": name the one meant with " +
               archive::kEntryIndexOption + "index";
    if (entry.index)
        return "entry " + (archive::kEntryIndexOption + std::to_string(*entry.index)) + " of " + archive_path +
               " is not " + entry.name;
    return entry.name + " not found in " + archive_path;
}

}  // namespace ziptool
