/*
 * Switches between two choosers over a node table built once: a chosen node leads to its packet
 * list, leaving that list leads back to the nodes, and a negative index from the node list ends
 * the loop.
 */
#include "netpick/network_picker.h"

#include "netpick/network_settings.h"
#include "netpick/node_chooser.h"
#include "netpick/node_status.h"
#include "netpick/packet_chooser.h"

namespace netpick {

void run_network_picker(std::int16_t network, const NetworkContext& context, PickerMemory& memory,
                        const OpenPacketFn& open_packet) {
    const NetworkSettings settings = load_network_settings(network, context.net_dir);
    // Every node's packets are found once, before the list is first shown.
    const NodeTable table = load_node_table(settings);
    for (;;) {
        memory.last_node = choose_node(table, context.today, memory.last_node);
        if (memory.last_node < 0) return;
        choose_packet(table[static_cast<std::size_t>(memory.last_node)], settings, memory.last_packet, open_packet);
    }
}

}  // namespace netpick
