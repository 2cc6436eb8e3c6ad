#include "netpick/network_find.h"

#include <new>

#include "host/node_packets.h"
#include "packet/failure.h"
#include "platform/terminal/cp437.h"
#include "search/packet_search.h"
#include "search/shown_fields.h"

namespace netpick {

namespace {

// Messages between two looks at the keyboard inside one packet.
constexpr std::uint32_t kMessagesBetweenStops = 64;

search::PacketSource source_of(const host::NodeEntry& node, const host::PacketEntry& packet,
                               const host::NetworkSettings& settings) {
    search::PacketSource source;
    const std::string name = host::packet_file_name(packet.letter, node.node_number);
    if (packet.in_zip) {
        source.path = host::node_file_path(settings, 'Z', node.node_number);
        source.in_archive = true;
        source.entry = name;
        source.index = packet.zip_index;
        source.shown = source.path + ":" + name;
    } else {
        source.path = host::node_file_path(settings, packet.letter, node.node_number);
        source.shown = source.path;
    }
    return source;
}

std::string as_cp437(std::string_view utf8) {
    return platform::utf8_text_to_cp437(utf8).value_or(std::string(utf8));
}

}  // namespace

NetworkFind find_in_network(const host::NodeTable& table, const host::NetworkSettings& settings,
                            const text::TextPattern& pattern, int columns, const FindProgress& progress,
                            const FindStop& stop) {
    NetworkFind find;
    for (const host::NodeEntry& node : table) find.packets += node.packets.size();
    static const packet::NetworkTable kNoNames;   // the text alone is matched: no address is shown
    search::MessageMatcher matcher(pattern, {search::Field::text}, kNoNames, columns, stop);
    search::LoadedPacket loaded;
    archive::ArchiveReader archives;
    for (std::size_t n = 0; n < table.size() && !find.stopped; ++n) {
        const host::NodeEntry& node = table[n];
        for (std::size_t p = 0; p < node.packets.size(); ++p) {
            if (stop()) {
                find.stopped = true;
                break;
            }
            const search::PacketSource source = source_of(node, node.packets[p], settings);
            std::string problem;
            try {
                if (search::load_packet(source, loaded, problem, archives)) {
                    const search::TakeLine take = [&](const search::LineHit& hit) {
                        find.hits.push_back({n, p, hit.message, hit.row,
                                             search::without_colour_codes(loaded.headers[hit.message].address.title),
                                             as_cp437(hit.line)});
                        return true;
                    };
                    for (std::uint32_t m = 0; m < loaded.message_count(); ++m) {
                        if ((m + 1) % kMessagesBetweenStops == 0 && stop()) {
                            find.stopped = true;
                            break;
                        }
                        if (!matcher.match_message(loaded, m, take)) {
                            if (matcher.interrupted()) find.stopped = true;
                            else problem = "Can't match the pattern in " + source.shown + " (" +
                                           matcher.failure().value_or("") + ")";
                            break;
                        }
                    }
                }
            } catch (const packet::Failure& failure) {
                problem = failure.message;
            } catch (const std::bad_alloc&) {
                problem = "Not enough memory for " + source.shown;
            }
            if (!problem.empty()) find.problems.push_back(problem);
            if (find.stopped) break;
            ++find.searched;
            if (progress) progress(find.searched, find.packets, find.hits.size());
        }
    }
    return find;
}

}  // namespace netpick
