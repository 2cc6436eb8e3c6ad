// PKZIP's one job: freshen or add one file in an archive (its -u option).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ziptool {

enum class UpdateResult { failed, up_to_date, updated };

// Puts the file at `file_path` (a DOS path) into the archive at `archive_path`
// (a DOS path, created when missing) under its name without any directory:
// it replaces the entry matching that name (see find_entry) when the file is
// newer than the entry, or the entry at `index`, when given, whatever the
// times (an entry that holds the file's bytes already is left as it is); it is
// added when there is none (never when an index is given). An entry named by its
// index keeps its stored name; one found by the name alone is renamed to it.
// Every other entry keeps its bytes as they stand. The archive is replaced in
// one atomic step, and only once the new one is safely on the disk. `error`
// gets one line on failure.
UpdateResult update_entry(const std::string& archive_path, const std::string& file_path, std::string& error,
                          std::optional<std::uint64_t> index = std::nullopt);

}  // namespace ziptool
