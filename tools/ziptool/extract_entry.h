// PKUNZIP's one job: one entry of an archive into the current directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ziptool/entry_lookup.h"

namespace ziptool {

// How much of a file system's free space one unpacked entry may take: all
// of it but a margin of 64 MiB, or of half of it where less is free, so
// that an entry never fills the disk, and a small packet still unpacks
// where space is short.
std::uint64_t room_for_entry(std::uint64_t free_bytes);

// Extracts the entry `entry` (see find_entry) from `archive_path` (a DOS
// path) into the current directory as a file called by its name, with the
// entry's time as its modification time. The name must be a plain file name.
// An entry larger than room_for_entry(free space) is refused before anything
// is written, and the data is never written past the size the archive gives
// for it. `free_bytes` is the current directory's free space, asked of the
// file system when not given. The file appears whole or not at all. False
// with a one-line `error`.
bool extract_entry(const std::string& archive_path, const EntryName& entry, std::string& error,
                   std::optional<std::uint64_t> free_bytes = std::nullopt);

}  // namespace ziptool
