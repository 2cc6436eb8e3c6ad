// The host's and the program's configuration: SYSPATHS.CFG (host paths),
// NETLOUPE.CFG (program settings) and NET.0 (the host's networks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packet/network_table.h"

namespace host {

struct HostPaths {
    std::string home_dir;   // folder of NETLOUPE.CFG
    std::string net_dir;    // folder of NET.0 and NET.n
};

constexpr std::size_t kSettingsSize = 166;
constexpr std::size_t kSwapDirSize = 81;     // text and its terminator
constexpr std::size_t kReservedSize = 81;

struct ProgramSettings {
    std::uint16_t swap_types = 0;
    std::int16_t buffer_lines = 0;
    char swap_dir[kSwapDirSize] = {};
    std::uint8_t reserved[kReservedSize] = {};
};

// The host's and the program's configuration, read once at start-up and
// read-only afterwards.
struct HostConfig {
    HostPaths paths;
    ProgramSettings settings;
    // Where the archivers may swap, chosen by swap_directory_choice from
    // settings.swap_dir. Nothing is ever swapped out on Linux (the child
    // simply runs beside the program), so the choice is only kept, as are
    // settings.swap_types.
    std::string swap_directory;
    packet::NetworkTable networks;    // slot 0 "DIRECTmail", then NET.0's names
};

// The start-up loaders, in the order the entry calls them; each fills its
// part of `config` and needs the parts before it. Each throws
// packet::Failure when its file is missing or bad.
void load_host_paths(HostConfig& config);
void load_settings(HostConfig& config);
void load_network_table(HostConfig& config);

// All three in order.
HostConfig load_host_config();

// The swap directory load_settings keeps: SWAPDIR if set, else `setting` when
// it is neither null nor empty, else TEMP, else TMP; empty when none is set.
std::string swap_directory_choice(const char* setting);

std::uint8_t decode_name_byte(std::uint8_t stored);

// NETLOUPE.CFG's 166 bytes, field by field. decode_settings always leaves
// swap_dir terminated.
void decode_settings(const std::uint8_t* bytes, ProgramSettings& out);
void encode_settings(const ProgramSettings& in, std::uint8_t* bytes);

// The pieces of the loaders that NLCONF shares; none of them ends the program.

// The VBBS variable as a directory prefix (with its trailing backslash), or
// empty for the current directory when it is not set.
std::string vbbs_prefix();
// SYSPATHS.CFG under that prefix (the DOS path as built).
std::string sys_paths_path(const std::string& prefix);
// Reads SYSPATHS.CFG at `path` into `out`; false when it cannot be opened.
bool read_host_paths(const std::string& path, HostPaths& out);
// The line for standard error when SYSPATHS.CFG cannot be opened: what to
// set when VBBS is not set, where VBBS led when it is.
std::string no_host_line();
// NETLOUPE.CFG in `home_dir` (the DOS path as built).
std::string settings_path(const std::string& home_dir);
enum class SettingsFileState { readable, missing, wrong_size, unreadable };
// Reads and decodes NETLOUPE.CFG at `path`, not judging its values; `out` is
// left alone unless the file is readable. missing: it cannot be opened;
// unreadable: a read failed (errno says why).
SettingsFileState read_settings_file(const std::string& path, ProgramSettings& out);
// Reads NET.0 in `net_dir` into `out` (slot 0 "DIRECTmail", then NET.0's
// names); false when it cannot be opened.
bool read_network_table(const std::string& net_dir, packet::NetworkTable& out);
// Whether the program can run with these settings: at least one buffer line.
bool settings_usable(const ProgramSettings& settings);

}  // namespace host
