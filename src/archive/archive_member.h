// One entry of a node's archive read into memory, for looking into a zipped
// packet without unpacking it into a folder or changing the archive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "packet/packet_identity.h"

namespace archive {

// The bytes of the entry at `index` (its place in the archive's central
// directory, as ZipEntry::index gives it), whose name must be `name` without
// regard to case. Nothing, with `problem` set, when the archive cannot be read,
// has no such entry, or the entry's data is damaged or larger than it says.
std::optional<std::vector<std::uint8_t>> read_archive_member(const std::string& archive_path, std::int32_t index,
                                                              const std::string& name, std::string& problem);

// Whether the file at `archive_path` is a zip archive (it has the end record
// every archive ends in); false, with `problem` set, when it is not or cannot
// be opened. The node list takes such a file for an archive without entries;
// a script is told.
bool is_zip_archive(const std::string& archive_path, std::string& problem);

// The places of the entries named `name` (without regard to case), in the
// order the archive holds them; nothing, with `problem` set, when the archive
// cannot be opened.
std::optional<std::vector<std::int32_t>> archive_entries_named(const std::string& archive_path,
                                                                const std::string& name, std::string& problem);

// The size and CRC-32 of each entry named `name` (without regard to case), as
// the archive's central directory gives them; none, with `problem` set, when
// the archive cannot be read.
std::vector<packet::PacketIdentity> archive_entry_identities(const std::string& archive_path, const std::string& name,
                                                             std::string& problem);

}  // namespace archive
