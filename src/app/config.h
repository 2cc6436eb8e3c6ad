// The host's and the program's configuration: SYSPATHS.CFG (host paths),
// NETLOUPE.CFG (program settings) and NET.0 (the host's networks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct HostPaths {
    std::string home_dir;   // folder of NETLOUPE.CFG
    std::string net_dir;    // folder of NET.0 and NET.n
};

constexpr std::size_t kSettingsSize = 166;

struct ProgramSettings {
    std::uint16_t swap_types = 0;
    std::int16_t buffer_lines = 0;
    char swap_dir[81] = {};
    std::uint8_t reserved[81] = {};
};

extern HostPaths host_paths;
extern ProgramSettings settings;
extern std::int32_t buffer_cells;            // screen columns x buffer_lines
extern std::vector<std::string> network_table;   // slot 0 "DIRECTmail", then NET.0's names
extern std::int32_t network_count;

void load_host_paths();
void load_settings();
void load_network_table();
const char* network_name(std::int32_t network);
std::uint8_t decode_name_byte(std::uint8_t stored);

void decode_settings(const std::uint8_t* bytes, ProgramSettings& out);
void encode_settings(const ProgramSettings& in, std::uint8_t* bytes);

}  // namespace app
