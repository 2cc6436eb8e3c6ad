#include "netpick/network_picker.h"

#include <algorithm>
#include <optional>

#include "host/network_settings.h"
#include "netpick/network_find_screen.h"
#include "netpick/node_chooser.h"
#include "host/node_status.h"
#include "netpick/packet_chooser.h"
#include "platform/terminal/console.h"

namespace netpick {

namespace {

// Where the bar goes in a table read again: on the same node, else as near
// its old place as the table allows.
std::int16_t same_node(const host::NodeTable& table, std::optional<std::uint32_t> node, std::int16_t index) {
    if (node)
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].node_number == *node) return static_cast<std::int16_t>(i);
    if (table.empty()) return 0;
    return static_cast<std::int16_t>(std::clamp<std::size_t>(static_cast<std::size_t>(std::max<std::int16_t>(index, 0)),
                                                             0, table.size() - 1));
}

}  // namespace

void run_network_picker(std::int16_t network, const NetworkContext& context, PickerMemory& memory,
                        const OpenPacketFn& open_packet, const OpenPacketAtFn& open_at) {
    const OpenPacketAtFn open_hit =
        open_at ? open_at
                : OpenPacketAtFn([&open_packet](const std::string& path, const std::optional<packet::ZipOrigin>& zip,
                                                const PacketStart&) { return open_packet(path, zip); });
    host::NetworkSettings settings = host::load_network_settings(network, context.net_dir);
    // Every node's packets are found before the list is first shown; the
    // chosen node's again after each of its packets, the whole network again
    // on Ctrl-L.
    host::NodeTable table = host::load_node_table(settings);
    for (;;) {
        const NodeChoice choice = choose_node(table, context.today, memory.last_node);
        if (choice.read_again) {
            std::optional<std::uint32_t> on;
            if (choice.index >= 0 && static_cast<std::size_t>(choice.index) < table.size())
                on = table[static_cast<std::size_t>(choice.index)].node_number;
            settings = host::load_network_settings(network, context.net_dir);
            table = host::load_node_table(settings);
            memory.last_node = same_node(table, on, choice.index);
            // As in the viewer, Ctrl-L also draws the terminal anew.
            platform::console().repaint_all();
            continue;
        }
        if (choice.find) {
            memory.last_node = std::max<std::int16_t>(choice.index, 0);
            run_network_find(table, settings, memory.find_pattern, open_hit);
            continue;
        }
        memory.last_node = choice.index;
        if (memory.last_node < 0) return;
        choose_packet(table[static_cast<std::size_t>(memory.last_node)], settings, memory.last_packet, open_packet);
    }
}

}  // namespace netpick
