// The "Packets for %lu" list of one node, and the opening of the packet
// chosen there: a loose one where it lies, a zipped one after PKUNZIP.EXE has
// unpacked it into the current directory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "archive/zipped_packet.h"
#include "host/network_settings.h"
#include "host/node_table.h"
#include "netpick/queue_watch.h"
#include "packet/failure.h"
#include "packet/open_packet.h"

namespace netpick {

// Opens one packet (a DOS path) through the packet session; `zip` is set for
// a packet unpacked from a node's archive. Returns when the session ends:
// with the failure when the packet could not be opened, nothing changed then.
using OpenPacketFn =
    std::function<std::optional<packet::Failure>(const std::string& path, const std::optional<packet::ZipOrigin>& zip)>;

// Unpacks the entry `name` of the archive into the current directory with
// PKUNZIP.EXE, as a chosen zipped packet is (see archive::unpack_packet): on a
// cleared screen that says "Swapping...". A file of that name already there is
// left alone; PKUNZIP's own reason for a failure goes into `reason`.
archive::Unpacked unpack_swapping(packet::ZipOrigin& origin, const std::string& name, std::string& reason);

// Where the viewer starts in a packet opened from the network find: at
// `message`, with the first match of `pattern` from text row `row` on shown.
struct PacketStart {
    std::uint32_t message = 0;
    std::string pattern;   // code page 437
    std::size_t row = 0;
};
using OpenPacketAtFn = std::function<std::optional<packet::Failure>(
    const std::string& path, const std::optional<packet::ZipOrigin>& zip, const PacketStart& start)>;

// Why a chosen packet could not be opened, in a red box as wide as its text
// needs (a text wider than the screen goes on over the next rows, so it never
// runs over the frame).
void show_open_failure(const packet::Failure& failure);

// Unpacks a zipped packet into the current directory and opens it there
// through `open_packet`. A file of that name already there is never touched,
// and is never taken for the unpacked copy (a box says so).
std::optional<packet::Failure> open_zipped_packet(const host::NodeEntry& node, const host::PacketEntry& packet,
                                                  const host::NetworkSettings& settings,
                                                  const OpenPacketFn& open_packet);

// The node's packets as they are on disk now. An archive that cannot be read
// any more is named; the packets found before it stay listed.
void find_packets_again(host::NodeEntry& node, const host::NetworkSettings& settings);

// The list chooser's row callback for the node's packets.
void draw_packet_row(const host::NodeEntry& node, std::int16_t column, std::int16_t row, std::int16_t width,
                     std::int16_t index, std::uint8_t attribute);

// Shows the node's packets until Esc, opening each one chosen through
// `open_packet`; `last_packet` keeps the bar's place (-1 after Esc). A node
// without packets shows a message and returns after one key. A packet that
// cannot be unpacked or opened is named in an error box, and the list comes
// back with the bar on it.
// After each packet the node's packets are found again, so that its row and
// its list show the sizes and times on disk now. With `watch`, they are found
// again too whenever the folders change while the list is shown, the bar
// staying on its packet (`view`: what the packets as given show of them).
void choose_packet(host::NodeEntry& node, const host::NetworkSettings& settings, std::int16_t& last_packet,
                   const OpenPacketFn& open_packet, QueueWatch* watch = nullptr, QueueWatch::View view = {});

}  // namespace netpick
