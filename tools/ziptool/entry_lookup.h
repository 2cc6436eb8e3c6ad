// Finding an archive's entry by a file's name, the way the DOS archivers did:
// without regard to case and to any directory stored with the entry.
#pragma once

#include <zip.h>

#include <string>

namespace ziptool {

// The part after the last slash or backslash.
std::string base_name(const std::string& path);

// A name that can only mean a file in the current directory: not empty, no
// slash or backslash, no "..".
bool is_plain_name(const std::string& name);

// The entry whose whole name is `name`, regardless of case, or else the first
// whose name without its directory part is; -1 when there is none. Directory
// entries never match.
zip_int64_t find_entry(zip_t* archive, const std::string& name);

}  // namespace ziptool
