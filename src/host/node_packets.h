// The packets waiting for a node in its network's packet directory: loose
// files, and the entries of the node's zip archive, all named after the node.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/network_settings.h"
#include "host/node_table.h"
#include "platform/files/files.h"

namespace host {

// The packet chooser counts in 16 bits: packets past this many are not listed.
constexpr std::size_t kMaxPackets = 32767;

// The 12-character name of a node's file: the letter in upper case, the node
// number in ten digits with a dot before the last three (P, 12345: P0000012.345).
std::string packet_file_name(char letter, std::uint32_t node_number);

// The path of that file in the network's packet directory: the node's packet
// of `letter`, or its archive ('Z').
std::string node_file_path(const NetworkSettings& settings, char letter, std::uint32_t node_number);

// Fills the node's packets and pending_bytes. Throws packet::Failure
// when the node's archive cannot be opened.
void find_node_packets(const NetworkSettings& settings, NodeEntry& node);

// The files named after each node (loose packets and the archive, of any
// letter) in the packet directory, from one pass over it: a node's number to
// its files, sorted by name, as find_node_packets would find them. A network
// of thousands of nodes is then read in one listing, not one per node.
using NodeFiles = std::unordered_map<std::uint32_t, std::vector<platform::DirEntry>>;
// The names of what is no regular file (a directory, a FIFO, a device) go
// into `not_regular`, a node's number to them, when it is given: the node
// list passes them over, a script is told.
using NodeNames = std::unordered_map<std::uint32_t, std::vector<std::string>>;
NodeFiles list_node_files(const NetworkSettings& settings, NodeNames* not_regular = nullptr);

// find_node_packets over the node's files of such a listing, keeping at most
// `most` packets (the command line, which counts in more than 16 bits, takes
// every one).
void add_node_packets(const NetworkSettings& settings, NodeEntry& node, const NodeFiles& files,
                      std::size_t most = kMaxPackets);

}  // namespace host
