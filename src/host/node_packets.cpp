/*
 * Finds the packets waiting for a node, both loose files of the packet directory and members of
 * zip archives there, and appends them to the node's list with their sizes. One way in searches
 * the directory for a single node; the other lists the directory once, grouped by node number, and
 * serves node after node from that map. Both end in add_packets, which enters loose files directly
 * and hands files with the letter Z to walk_archive. Names carry the node number as ten digits
 * split by a dot, so the code that builds names and the code that recognises them must agree.
 */
#include "host/node_packets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "archive/zip_entries.h"
#include "packet/failure.h"
#include "platform/files/files.h"
#include "platform/system/ascii_case.h"

namespace host {

namespace {

constexpr std::size_t kMaxStoredName = 14;   // a name field of 15 bytes with its terminator

std::string node_digits(std::uint32_t node_number) {
    char digits[16];
    // Ten digits hold the largest 32-bit number, 4294967295, so the text is 10 characters long
    // whatever the node.
    std::snprintf(digits, sizeof digits, "%010lu", static_cast<unsigned long>(node_number));
    return digits;
}

bool is_skipped_letter(char letter) { return letter == 'X' || letter == 'Y'; }

void add_packet(NodeEntry& node, const PacketEntry& packet, std::size_t most) {
    // A packet past the limit is left out of the bytes too, so the total matches the list.
    if (node.packets.size() >= most) return;
    node.packets.push_back(packet);
    node.pending_bytes += packet.size;
}

// Whether a stored archive name is one of this node's packets. The digits are
// the name after its letter, with the extension's dot left out. Entries with
// a directory part are not taken: PKUNZIP would not find them under the name
// listed, which has no directory.
bool is_node_packet(const std::string& stored, const std::string& digits) {
    if (stored.empty() || stored.size() > kMaxStoredName) return false;
    if (stored.find_first_of("/\\") != std::string::npos) return false;
    if (stored[0] == 'X' || stored[0] == 'Y' || stored[0] == 'Z') return false;
    // For node 42, A0000000.042 gives 0000000 and 042, which joined equal 0000000042; the same
    // name without its dot matches as well.
    const std::size_t dot = stored.rfind('.');
    if (dot == 0) return false;   // no name before the extension, so no letter either
    std::string rest = stored.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
    if (dot != std::string::npos) rest += stored.substr(dot + 1);
    return rest == digits;
}

void walk_archive(const std::string& zip_path, const std::string& digits, NodeEntry& node, std::size_t most) {
    archive::ZipArchive archive;
    if (!archive.open(zip_path))
        packet::fail("Can't access " + zip_path);
    while (const std::optional<archive::ZipEntry> entry = archive.read_zip_entry()) {
        if (!is_node_packet(entry->name, digits)) continue;
        add_packet(node, {true, entry->name[0], entry->size, entry->dos_time, entry->dos_date, entry->index}, most);
    }
    archive.close();
}

}  // namespace

std::string packet_file_name(char letter, std::uint32_t node_number) {
    const std::string digits = node_digits(node_number);
    // The split is fixed after seven digits: letter A and node 42 give A0000000.042.
    return std::string(1, platform::ascii_upper(letter)) + digits.substr(0, 7) + "." + digits.substr(7);
}

std::string node_file_path(const NetworkSettings& settings, char letter, std::uint32_t node_number) {
    return packet_dir_file(settings, packet_file_name(letter, node_number));
}

namespace {

// The node number a file of the packet directory is named after: any first
// character, then seven digits, a dot and three digits.
std::optional<std::uint32_t> named_node(std::string_view name) {
    constexpr std::size_t kNameLength = 12, kDotAt = 8;
    if (name.size() != kNameLength || name[kDotAt] != '.') return std::nullopt;
    // Ten digits can reach 9999999999, more than 32 bits hold, so the sum is kept in 64 bits and
    // checked afterwards.
    std::uint64_t number = 0;
    for (std::size_t i = 1; i < kNameLength; ++i) {
        if (i == kDotAt) continue;
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    if (number > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

void add_packets(const NetworkSettings& settings, NodeEntry& node, const std::vector<platform::DirEntry>& files,
                 std::size_t most = kMaxPackets) {
    const std::string digits = node_digits(node.node_number);
    for (const platform::DirEntry& found : files) {
        const char letter = found.name[0];
        if (is_skipped_letter(letter)) continue;
        if (letter == 'Z') {
            walk_archive(packet_dir_file(settings, found.name), digits, node, most);
            continue;
        }
        add_packet(node, {false, letter, static_cast<std::uint64_t>(found.size), found.dos_time, found.dos_date},
                   most);
    }
}

}  // namespace

void find_node_packets(const NetworkSettings& settings, NodeEntry& node) {
    // The ? stands as a wildcard for the letter, so one search finds the node's loose packets and
    // its archive alike.
    add_packets(settings, node, platform::find_files(settings.packet_dir, packet_file_name('?', node.node_number)));
}

NodeFiles list_node_files(const NetworkSettings& settings, NodeNames* not_regular) {
    NodeFiles files;
    std::vector<std::string> others;
    for (platform::DirEntry& found : platform::list_files(
             settings.packet_dir, [](std::string_view name) { return named_node(name).has_value(); },
             not_regular != nullptr ? &others : nullptr)) {
        // The filter lets through only names that named_node accepts, so there is a value; it is
        // taken before the move empties `found`.
        const std::uint32_t node = *named_node(found.name);
        files[node].push_back(std::move(found));
    }
    for (std::string& name : others) {
        // With a null not_regular the list was never handed out and is empty, so the dereference
        // below is not reached.
        const std::uint32_t node = *named_node(name);
        (*not_regular)[node].push_back(std::move(name));
    }
    if (not_regular != nullptr)
        for (auto& [node, names] : *not_regular) std::sort(names.begin(), names.end());
    // Sorted so that the order, and under a limit the choice of packets kept, does not hang on the
    // order the directory gives.
    for (auto& [node, list] : files)
        std::sort(list.begin(), list.end(),
                  [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
    return files;
}

void add_node_packets(const NetworkSettings& settings, NodeEntry& node, const NodeFiles& files, std::size_t most) {
    // A node without files is left as it was. Packets are appended, so a node already filled by
    // find_node_packets would list them twice.
    if (const auto it = files.find(node.node_number); it != files.end()) add_packets(settings, node, it->second, most);
}

}  // namespace host
