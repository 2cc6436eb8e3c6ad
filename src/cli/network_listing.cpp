/*
 * Walks the nodes of one network and hands each waiting packet, loose or in the node's archive, to
 * a visitor; list_network passes one that scans the packets into a single ListingWriter. A bad
 * network number or settings that can't be read end the walk before the first node. Trouble with
 * one node or packet is reported and kept in the status while the walk goes on, unless the visitor
 * asks to stop.
 */
#include "cli/network_listing.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <set>
#include <string>

#include "host/config.h"
#include "cli/host_paths.h"
#include "cli/inspected_packet.h"
#include "cli/listing_writer.h"
#include "cli/network_argument.h"
#include "archive/archive_member.h"
#include "host/network_settings.h"
#include "host/node_packets.h"
#include "packet/failure.h"
#include "packet/packet_damage.h"

namespace cli {

namespace {

constexpr int kUnreadable = 1;
// Must differ from kUnreadable: list_network tells by this value that no network was named.
constexpr int kBadNetwork = 255;

// A loose packet is a file of its own, with no entry name and index -1. A zipped one is shown as
// ARCHIVE:ENTRY, the form the inspector also takes as an argument.
PacketSource waiting_packet(const host::NetworkSettings& settings, std::uint32_t node,
                            const host::PacketEntry& packet) {
    if (!packet.in_zip) {
        const std::string path = host::node_file_path(settings, packet.letter, node);
        return {path, path, false, {}, -1};
    }
    const std::string archive = host::node_file_path(settings, 'Z', node);
    const std::string name = host::packet_file_name(packet.letter, node);
    return {archive + ":" + name, archive, true, name, packet.zip_index};
}

}  // namespace

int visit_waiting_packets(const std::string& argument, const packet::NetworkTable& networks,
                          const InspectorOutput& output, const std::function<Visited(const WaitingPacket&)>& visit) {
    const std::optional<std::int16_t> network_id = named_network(argument.c_str(), networks);
    if (!network_id) return report_failure(output, kBadNetworkText, kBadNetwork);

    const std::optional<host::HostPaths> paths = read_host_paths_or_tell(output);
    if (!paths) return kUnreadable;
    host::NetworkSettings settings;
    host::NodeFiles files;
    host::NodeNames not_regular;
    try {
        settings = host::load_network_settings(*network_id, paths->net_dir);
        files = host::list_node_files(settings, &not_regular);
    } catch (const packet::Failure& failure) {
        return report_failure(output, failure.message, kUnreadable);
    }

    int status = 0;
    std::set<std::uint32_t> listed;   // a node NET.x names twice is listed once
    for (const std::uint32_t node_number : settings.node_numbers) {
        if (!listed.insert(node_number).second) continue;
        host::NodeEntry node;
        node.node_number = node_number;
        try {
            host::add_node_packets(settings, node, files, SIZE_MAX);   // every packet, not the list's 32,767
        } catch (const packet::Failure& failure) {
            // The node's archive: the loose packets found before it are still listed.
            report_failure(output, failure.message, kUnreadable);
            status = kUnreadable;
        }
        // A file named as the node's archive that is none gives no packets:
        // the mail it may hold is named, not passed over in silence; so is
        // a directory, a FIFO or a device of that name.
        if (const auto it = not_regular.find(node_number); it != not_regular.end())
            for (const std::string& name : it->second) {
                // Z is the letter of a node's archive; other names that are no regular file are
                // passed over here.
                if (name[0] != 'Z') continue;
                report_failure(output, "Can't read " + host::packet_dir_file(settings, name) + " (not a regular file)",
                               kUnreadable);
                status = kUnreadable;
            }
        if (const auto it = files.find(node_number); it != files.end())
            for (const platform::DirEntry& file : it->second) {
                if (file.name[0] != 'Z') continue;
                const std::string archive = host::packet_dir_file(settings, file.name);
                // The reason is wanted only for the failure line, so it lives no longer than this
                // test.
                if (std::string why; !archive::is_zip_archive(archive, why)) {
                    report_failure(output, "Can't read " + archive + " (" + why + ")", kUnreadable);
                    status = kUnreadable;
                }
            }
        // This also runs after an archive failure, with the packets found up to then.
        for (const host::PacketEntry& waiting : node.packets) {
            const WaitingPacket packet{
                waiting_packet(settings, node_number, waiting),
                {node_number, host::packet_file_name(waiting.letter, node_number),
                 waiting.in_zip ? host::packet_file_name('Z', node_number) : std::string()}};
            const Visited visited = visit(packet);
            // Both a failed visit and a stop set the status, but only a stop leaves the remaining
            // packets and nodes unvisited.
            if (visited != Visited::read) status = kUnreadable;
            if (visited == Visited::stop) return status;
        }
    }
    return status;
}

int list_network(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output) {
    // One writer serves all the packets, so a JSON listing is one array for the whole network.
    ListingWriter writer(output, networks, command.json);
    archive::ArchiveReader archive;   // each node's archive read once for all its packets
    const int status = visit_waiting_packets(*command.argument, networks, output, [&](const WaitingPacket& waiting) {
        // Has to come before the scan, whose records reach the writer as they are read and take
        // the columns set last.
        writer.begin_packet(waiting.columns);
        std::string problem;
        try {
            packet::OpenPacket packet;
            // Records told before a failure are already with the writer and stay in the listing.
            // An empty packet counts as read.
            problem = open_and_scan(packet, waiting.source, &writer, true, &archive);
            if (problem.empty() && !packet.damage.empty())
                problem = packet::damaged_packet_text(waiting.source.shown, packet.damage);
        } catch (const packet::Failure& failure) {
            problem = unreadable_text(waiting.source.shown, failure);
        } catch (const std::bad_alloc& no_room) {
            // The packet is local to the try block, so its memory has been given back by the time
            // this text is made.
            problem = unreadable_text(waiting.source.shown, no_room);
        }
        if (problem.empty()) return Visited::read;
        report_failure(output, problem, kUnreadable);
        // Failed rather than stop, so one bad packet does not keep the others from being listed.
        return Visited::failed;
    });
    // Returning before finish leaves the output without even an empty JSON array. With status 1
    // finish still runs, so what was listed is closed properly.
    if (status == kBadNetwork) return status;
    // A failed write outranks the status of the walk.
    if (!writer.finish(true)) return report_cannot_write(output);
    return status;
}

}  // namespace cli
