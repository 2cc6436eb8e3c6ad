// The walk over a node's zip archive over any bytes: it ends, each entry
// lies within the file, and the node's packets found in it are the entries
// named after the node.
#include <cstdint>

#include "fuzz_support.h"
#include "host/network_settings.h"
#include "host/node_packets.h"
#include "host/node_table.h"
#include "archive/zip_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::InputFile input;
    static fuzz::ScratchDir dir;
    // Node 1's archive in its network's packet folder.
    static const std::string archive = dir.link_to(input, "Z0000000.001");
    input.set(data, size);
    fuzz::fresh_screen();

    archive::ZipArchive zip;
    FUZZ_CHECK(zip.open(archive));
    std::size_t entries = 0;
    while (const std::optional<archive::ZipEntry> entry = zip.read_zip_entry()) {
        // Every entry takes at least a local header of 30 bytes and its name.
        ++entries;
        FUZZ_CHECK(entries * 30 <= size);
        FUZZ_CHECK(entry->name.size() <= size);
    }
    zip.close();

    host::NetworkSettings settings;
    settings.packet_dir = dir.path();
    settings.node_numbers = {1};
    host::NodeEntry node;
    node.node_number = 1;
    host::find_node_packets(settings, node);
    FUZZ_CHECK(node.packets.size() <= entries);
    std::uint64_t total = 0;
    for (const host::PacketEntry& packet : node.packets) {
        FUZZ_CHECK(packet.in_zip);
        FUZZ_CHECK(packet.letter != 'X' && packet.letter != 'Y' && packet.letter != 'Z');
        total += packet.size;
    }
    FUZZ_CHECK(total == node.pending_bytes);
    return 0;
}
