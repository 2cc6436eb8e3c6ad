// make_hub: grows a demo host tree's first network into a hub, for the
// network-mode benchmarks.
//
//   make_hub DEMO_TREE NODES
//
// NET.1 then names NODES nodes and the packet folder C:\VBBS\NET\HUB, which
// holds a STATUS.NET record for every node, three loose packets per node
// (P, Q and R, one or two messages each) and, for every tenth node, a zip
// archive of two more packets (A and B), stored deflated.
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/network_host.h"
#include "support/packet_builder.h"

namespace fs = std::filesystem;

namespace {

// Splits the number at its last three digits to make an 8.3 name: 'P' and node 1007 give
// P0000001.007. Even the largest 32-bit node needs only seven digits before the dot, so the result
// is 12 characters plus the terminator and fits the buffer.
std::string node_file(char letter, std::uint32_t node) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%07u.%03u", letter, node / 1000, node % 1000);
    return name;
}

// The time, sender and text depend on the node alone, so packets of one node differ only in the
// titles, which carry the letter and a count from 1.
Bytes node_packet(std::uint32_t node, char letter, int messages) {
    PacketBuilder packet;
    for (int i = 0; i < messages; ++i)
        packet.add(TestMessage{.posted_time = 820497600 + static_cast<std::int32_t>(node),
                               .title = std::string("Hub mail ") + letter + " " + std::to_string(i + 1),
                               .from_name = "SYSOP",
                               .from_node = std::to_string(node),
                               .to_name = "ALL",
                               .text = "Waiting mail for node " + std::to_string(node) + ".\r\n"});
    return packet.bytes();
}

// A failed open leaves the stream in a failed state, the write then does nothing, and the test at
// the end reports both cases.
bool write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool write_archive(const fs::path& path, const std::vector<std::pair<std::string, Bytes>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    for (const auto& [name, bytes] : entries) {
        // The 0 leaves the bytes with the caller and libzip does not copy them, so the entries
        // must outlive zip_close, which is when they are read.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            // The archive takes over a source only when the add succeeds; after a failed add it
            // still has to be freed here.
            if (source) zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // Compressing and writing happen in this call, so its result decides whether the archive
    // exists.
    return zip_close(archive) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number converts to 0 and so also ends in the usage message.
    if (argc != 3 || std::atol(argv[2]) < 1) {
        std::fprintf(stderr, "usage: make_hub DEMO_TREE NODES\n");
        return 2;
    }
    const fs::path net = fs::path(argv[1]) / "C" / "VBBS" / "NET";
    const auto nodes = static_cast<std::uint32_t>(std::atol(argv[2]));
    const fs::path hub = net / "HUB";
    // Clears the packets of an earlier run, which could have had more nodes.
    fs::remove_all(hub);
    fs::create_directories(hub);

    std::string settings = "; A hub\r\nNETNAME=CircuitNet\r\nNODE=1\r\nNETDIR=C:\\VBBS\\NET\\HUB\r\n";
    std::vector<StatusRow> status;
    for (std::uint32_t i = 1; i <= nodes; ++i) {
        // Gives 1007, 1014, 1021 and so on; the first becomes the SERVER line, the others CLIENT
        // lines.
        const std::uint32_t node = 1000 + i * 7;
        settings += (i == 1 ? "SERVER=" : "CLIENT=") + std::to_string(node) + "\r\n";
        status.push_back({node, i, 2 * i, "261224"});
        for (const char letter : {'P', 'Q', 'R'})
            if (!write_file(hub / node_file(letter, node), node_packet(node, letter, letter == 'Q' ? 2 : 1))) {
                std::perror("make_hub");
                return 1;
            }
        // With 25 nodes this holds for i = 10 and 20, giving Z0000001.070 and Z0000001.140.
        if (i % 10 == 0 &&
            !write_archive(hub / node_file('Z', node),
                           {{node_file('A', node), node_packet(node, 'A', 2)}, {node_file('B', node), node_packet(node, 'B', 1)}})) {
            std::fprintf(stderr, "make_hub: cannot write the archive of node %u\n", node);
            return 1;
        }
    }
    // NET.1 is replaced last, so a failure before this point leaves the old settings in place
    // although the old HUB folder is gone.
    if (!write_file(hub / "STATUS.NET", status_file(status)) ||
        !write_file(net / "NET.1", Bytes(settings.begin(), settings.end()))) {
        std::perror("make_hub");
        return 1;
    }
    return 0;
}
