#include "host/node_status.h"

#include <unordered_map>

#include "host/node_packets.h"
#include "packet/failure.h"
#include "packet/little_endian.h"
#include "platform/files/files.h"

namespace host {

namespace {

constexpr std::size_t kDateOffset = 20;
constexpr std::size_t kDateLength = 6;

struct StatusRecord {
    std::uint32_t sent_total = 0;
    std::uint32_t received_total = 0;
    std::string last_date;
};

// YYMMDD as stored: ended early by a NUL, trailing blanks removed.
std::string date_field(const std::uint8_t* bytes) {
    std::string date(reinterpret_cast<const char*>(bytes), kDateLength);
    date = date.substr(0, date.find('\0'));
    const std::size_t last = date.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : date.substr(0, last + 1);
}

// The first record of each of the network's nodes. The file is read one
// record at a time, so that a large one needs no memory beyond the nodes.
std::unordered_map<std::uint32_t, StatusRecord> read_status(const NetworkSettings& settings) {
    std::unordered_map<std::uint32_t, StatusRecord> wanted;
    for (std::uint32_t node : settings.node_numbers) wanted.emplace(node, StatusRecord{});
    std::unordered_map<std::uint32_t, StatusRecord> found;

    const std::string path = packet_dir_file(settings, "STATUS.NET");
    platform::File file;
    if (!file.open(path, platform::File::Mode::read, 8192))
        packet::fail("Can't access " + path);
    std::uint8_t record[kStatusRecordSize];
    // A partial record at the end is no record.
    while (found.size() < wanted.size() && file.read(record, sizeof record) == sizeof record) {
        const std::uint32_t node = packet::get_u32(record);
        if (!wanted.contains(node) || found.contains(node)) continue;
        found.emplace(node, StatusRecord{packet::get_u32(record + 4), packet::get_u32(record + 8),
                                         date_field(record + kDateOffset)});
    }
    file.close();
    return found;
}

}  // namespace

NodeTable load_node_table(const NetworkSettings& settings) {
    const auto status = read_status(settings);
    const NodeFiles files = list_node_files(settings);
    NodeTable table;
    table.reserve(settings.node_numbers.size());
    for (std::size_t i = 0; i < settings.node_numbers.size(); ++i) {
        const std::uint32_t number = settings.node_numbers[i];
        NodeEntry node;
        node.node_number = number;
        if (i < settings.node_roles.size()) node.role = settings.node_roles[i];
        if (const auto it = status.find(number); it != status.end()) {
            node.sent_total = it->second.sent_total;
            node.received_total = it->second.received_total;
            node.last_date = it->second.last_date;
        }
        add_node_packets(settings, node, files);
        table.push_back(std::move(node));
    }
    return table;
}

}  // namespace host
