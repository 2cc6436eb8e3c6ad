// PKUNZIP's one job: one entry of an archive into the current directory.
#pragma once

#include <string>

namespace ziptool {

// Extracts the entry matching `name` (see find_entry) from `archive_path` (a
// DOS path) into the current directory as a file called `name`, with the
// entry's time as its modification time. `name` must be a plain file name.
// The file appears whole or not at all. False with a one-line `error`.
bool extract_entry(const std::string& archive_path, const std::string& name, std::string& error);

}  // namespace ziptool
