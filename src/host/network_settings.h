// The host's settings for one network (NET.x): where its packets and its
// node status file lie, and the nodes it exchanges packets with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct NetworkSettings {
    std::string packet_dir;                  // DOS path, no trailing backslash
    std::vector<std::uint32_t> node_numbers; // SERVER= and CLIENT= lines in file order
    std::vector<std::string> node_roles;     // beside each number: "SERVER" or "CLIENT", the line's key
};

// The path of the file `name` in the network's packet directory.
std::string packet_dir_file(const NetworkSettings& settings, const std::string& name);

// The node choosers count in 16 bits: nodes past this many are not listed.
constexpr std::size_t kMaxNodes = 32767;

// Reads "<net_dir>\NET.<network>". Throws packet::Failure when the file
// cannot be opened or names no packet directory.
NetworkSettings load_network_settings(std::int16_t network, const std::string& net_dir);

// A node number as a decimal string-to-long conversion reads it (blanks, a
// sign, digits up to the first other character; none give 0), kept to the
// 32 bits of a node number.
std::uint32_t parse_node_number(const std::string& text);

}  // namespace host
