/*
 * Lists a packet's messages or prints one of them to the output, and builds the table of network
 * names used for both. run_inspector picks the path from the request and the argument, and turns
 * running out of memory or a packet failure into one reported line. Both paths resolve the
 * argument to a source, then open and scan the packet before using its index. Damage found by the
 * scan does not stop the output; it is reported afterwards and may change the status.
 */
#include "cli/packet_inspector.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/config.h"
#include "cli/inspected_packet.h"
#include "cli/listing_writer.h"
#include "cli/list_lines.h"
#include "cli/show_message.h"
#include "cli/network_argument.h"
#include "cli/network_listing.h"
#include "packet/failure.h"
#include "packet/packet_damage.h"
#include "packet/open_packet.h"
#include "platform/files/files.h"
#include "platform/system/system.h"

namespace cli {

namespace {

constexpr int kBadPacket = 1;
// Network numbers are 16-bit: with no NET.0, each one names itself.
constexpr int kHighestNetwork = 32767;

// True means only that the stream accepted the bytes; a buffered stream can still fail later, so
// the caller flushes too.
bool write_out(const InspectorOutput& output, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), output.out) == text.size();
}

// The writer is passed to the scan, while show_message passes none and works from the index
// afterwards.
int list_messages(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output) {
    std::string problem;
    const PacketSource source = packet_source(*command.argument, problem);
    if (!problem.empty()) return report_failure(output, problem, kBadPacket);
    packet::OpenPacket packet;
    ListingWriter writer(output, networks, command.json);
    problem = open_and_scan(packet, source, &writer);
    // Finished before the problem is looked at, so this also happens when the scan stopped early.
    // A scan problem is then reported ahead of a failed write.
    const bool written = writer.finish();
    if (!problem.empty()) return report_failure(output, problem, kBadPacket);
    if (!written) return report_cannot_write(output);
    // A damaged record is still listed (it is what the file holds), and the
    // damage is told.
    if (!packet.damage.empty())
        return report_failure(output, packet::damaged_packet_text(source.shown, packet.damage), kBadPacket);
    return 0;
}

int show_message(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output) {
    const std::string& path = *command.argument;
    std::string problem;
    const PacketSource source = packet_source(path, problem);
    if (!problem.empty()) return report_failure(output, problem, kBadPacket);
    packet::OpenPacket packet;
    problem = open_and_scan(packet, source, nullptr);
    if (!problem.empty()) return report_failure(output, problem, kBadPacket);
    // Message numbers start at 1, and the caller must not pass 0. In a packet of 3 messages, 3
    // passes and reads index[2], while 4 is refused.
    if (command.message > packet.message_count())
        return report_failure(output, no_such_message_text(path, command.message, packet.message_count()),
                              kBadPacket);

    const packet::IndexEntry& entry = packet.index[command.message - 1];
    packet::MessageHeader header;
    packet::AddressBlock address;
    // The header has to be read first, since its text_length sizes the buffer for the second read.
    packet.file.seek(entry.record_start);
    packet::read_message_record(packet.file, header, address);
    std::vector<std::uint8_t> text(header.text_length);
    packet.file.seek(entry.text_start);
    text.resize(packet.file.read(text.data(), text.size()));   // as much as the file still holds

    // The first member is true only when the output is a terminal and plain output was not asked
    // for.
    const platform::CellTextStyle style{output.terminal && !command.plain, output.colour_mode, output.glyphs};
    if (!write_out(output, printed_message(header, address, text, networks, style,
                                                 command.hide_control ? text::ControlLines::hidden
                                                                      : text::ControlLines::shown)) || std::fflush(output.out) != 0)
        return report_cannot_write(output);
    // The damage is told; only the message's own makes the status.
    if (packet.damage.empty()) return 0;
    // Looked up by the index from 0, not the number shown. Null means that the damage lies
    // elsewhere: it is still reported, but the status stays 0.
    const packet::Defect* own = packet.damage.first_of_message(command.message - 1);
    report_failure(output, packet::damaged_packet_text(path, packet.damage, own), kBadPacket);
    return own != nullptr ? kBadPacket : 0;
}

}  // namespace

packet::NetworkTable inspector_networks() {
    packet::NetworkTable networks;
    host::HostPaths paths;
    try {
        // The conditions run in order and stop at the first that fails: the environment variable,
        // then the host paths, then the table read from the net_dir those paths gave.
        if (platform::get_env("VBBS") && host::read_host_paths(host::sys_paths_path(host::vbbs_prefix()), paths) &&
            host::read_network_table(paths.net_dir, networks))
            return networks;
    } catch (const packet::Failure&) {
        // No room for the names: the numbers stand for them.
    }
    // assign also discards names a failed read may have left. The position is the network number,
    // so DIRECTmail takes 0 and the loop puts "5" at index 5.
    networks.names.assign(1, "DIRECTmail");
    for (int network = 1; network <= kHighestNetwork; ++network) networks.names.push_back(std::to_string(network));
    return networks;
}

// Needs command.argument to be set, as it is dereferenced at once. A network argument is
// recognised for a list request only; with show it is taken as a packet path.
int run_inspector(const CommandLine& command, const packet::NetworkTable& networks, const InspectorOutput& output) {
    // What the packet store cannot go on from (running out of memory for the
    // index) is named, with the packet, on one line.
    const std::string& path = *command.argument;
    try {
        if (command.request == Request::list && is_network_argument(path.c_str()))
            return list_network(command, networks, output);
        return command.request == Request::list ? list_messages(command, networks, output)
                                                : show_message(command, networks, output);
    } catch (const packet::Failure& failure) {
        return report_failure(output, unreadable_text(path, failure), kBadPacket);
    } catch (const std::bad_alloc& no_room) {
        return report_failure(output, unreadable_text(path, no_room), kBadPacket);
    }
}

}  // namespace cli
