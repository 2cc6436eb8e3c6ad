// The archivers' command lines as the program runs them: PKUNZIP.EXE to
// unpack one entry of a node's archive, PKZIP.EXE -u to put it back. An
// entry whose place in the archive is known is named by it as well (-#index),
// so that of two entries of one name the one chosen is the one unpacked and
// the one updated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace archive {

// What comes before an entry's index in its option: -#3 is the fourth entry.
inline constexpr const char* kEntryIndexOption = "-#";

// PKUNZIP.EXE's arguments for entry `name` of `archive`; `index` -1 when its
// place is not known.
std::vector<std::string> unpack_arguments(const std::string& archive, const std::string& name, std::int32_t index);

// PKZIP.EXE's arguments to freshen `archive`'s entry from `file`.
std::vector<std::string> update_arguments(const std::string& archive, const std::string& file, std::int32_t index);

}  // namespace archive
