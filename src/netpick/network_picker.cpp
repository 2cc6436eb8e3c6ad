#include "netpick/network_picker.h"

#include <optional>
#include <unordered_map>

#include "host/network_settings.h"
#include "netpick/network_find_screen.h"
#include "netpick/node_chooser.h"
#include "host/node_status.h"
#include "netpick/packet_chooser.h"
#include "netpick/queue_watch.h"
#include "packet/failure.h"
#include "platform/terminal/console.h"

namespace netpick {

namespace {

// The marks of the table shown carried into the one read again: a node is
// marked as well when its packets are not those shown, or when it is new
// and has packets.
void carry_marks(const host::NodeTable& shown, host::NodeTable& read) {
    std::unordered_map<std::uint32_t, const host::NodeEntry*> before;
    for (const host::NodeEntry& node : shown) before.emplace(node.node_number, &node);
    for (host::NodeEntry& node : read) {
        const auto it = before.find(node.node_number);
        node.mail_changed = it == before.end() ? !node.packets.empty()
                                               : it->second->mail_changed || it->second->packets != node.packets;
    }
}

// The network read again because its folders changed. What cannot be read
// just now (a file being written) leaves the table as it is shown: the
// writer's next change reads it again.
void read_network_again(std::int16_t network, const NetworkContext& context, QueueWatch& watch,
                        host::NetworkSettings& settings, host::NodeTable& table) {
    try {
        host::NetworkSettings settings_now = host::load_network_settings(network, context.net_dir);
        host::NodeTable table_now = host::load_node_table(settings_now);
        carry_marks(table, table_now);
        settings = std::move(settings_now);
        table = std::move(table_now);
        watch.follow(settings);
    } catch (const packet::Failure&) {
    }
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
    // on Ctrl-L, and, while a list is shown, whenever its folders change.
    // The folders are followed from before the table is read, so that no
    // change is missed between the two.
    QueueWatch watch(context.watch, context.net_dir);
    watch.follow(settings);
    host::NodeTable table = host::load_node_table(settings);
    LiveList nodes{watch, {}, [&] { read_network_again(network, context, watch, settings, table); }};
    watch.read(nodes.view);
    for (;;) {
        const NodeChoice choice = choose_node(table, context.today, memory.last_node, &nodes);
        if (choice.read_again) {
            std::optional<std::uint32_t> on;
            if (choice.index >= 0 && static_cast<std::size_t>(choice.index) < table.size())
                on = table[static_cast<std::size_t>(choice.index)].node_number;
            settings = host::load_network_settings(network, context.net_dir);
            host::NodeTable table_now = host::load_node_table(settings);
            if (watch.on()) carry_marks(table, table_now);
            table = std::move(table_now);
            watch.follow(settings);
            watch.read(nodes.view);
            memory.last_node = row_of_node(table, on, choice.index);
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
        host::NodeEntry& node = table[static_cast<std::size_t>(memory.last_node)];
        node.mail_changed = false;   // seen now
        choose_packet(node, settings, memory.last_packet, open_packet, watch.on() ? &watch : nullptr, nodes.view);
    }
}

}  // namespace netpick
