#include "netpick/packet_chooser.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archivers.h"
#include "host/node_packets.h"
#include "archive/zipped_packet.h"
#include "platform/files/files.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/list_chooser.h"
#include "screen/screen_size.h"
#include "screen/screen_writer.h"

namespace netpick {

namespace {

constexpr std::uint8_t kBoxAttribute = 0x1E;     // yellow on blue
constexpr std::uint8_t kListAttribute = 0x1F;    // bright white on blue
constexpr std::uint8_t kBarAttribute = 0x70;     // black on light grey
constexpr std::uint8_t kErrorAttribute = 0x4F;   // bright white on red
constexpr std::int16_t kBoxWidth = 50, kBoxHeight = 10, kListRows = 7;
constexpr std::int16_t kErrorBoxWidth = 41;
constexpr std::uint8_t kFormFeed = 12;

// A red box with the given lines, closed after a key.
void show_error(std::int16_t height, const std::string& text, std::int16_t width = kErrorBoxWidth) {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, width, height, kErrorAttribute, &region, "");
    screen::screen_puts(text.c_str());
    screen::wait_for_key_or_click();
    screen::restorescreen(region);
}

// Lines in a red box as wide as the widest needs, closed after a key; a line
// wider than the screen goes on over the next rows, so that none runs over
// the frame and none of it is lost.
void show_lines(const std::vector<std::string>& lines) {
    const std::size_t widest = static_cast<std::size_t>(screen::writer.max_column() + 1) - 3;
    const int most_rows = std::max(screen::writer.max_row() + 1 - 4, 1);   // the frame and a row free
    std::size_t width = kErrorBoxWidth;
    std::string text;
    int rows = 0;
    for (const std::string& line : lines)
        for (std::size_t start = 0; (start == 0 || start < line.size()) && rows < most_rows; start += widest, ++rows) {
            const std::string part = line.substr(start, widest);
            width = std::max(width, part.size() + 3);
            text += (text.empty() ? "" : "\r\n") + part;
        }
    show_error(static_cast<std::int16_t>(rows + 2), text, static_cast<std::int16_t>(width));
}

// Why a chosen packet could not be opened.
void show_failure(const packet::Failure& failure) { show_lines({failure.message, "Press a key."}); }

// Unpacks a zipped packet into the current directory and opens it there. A
// file of that name already there is never touched, and is never taken for
// the unpacked copy.
std::optional<packet::Failure> open_zipped(const host::NodeEntry& node, const host::PacketEntry& packet,
                                           const host::NetworkSettings& settings, const OpenPacketFn& open_packet) {
    packet::ZipOrigin origin{host::node_file_path(settings, 'Z', node.node_number), packet.zip_index};
    const std::string name = host::packet_file_name(packet.letter, node.node_number);
    // The screen the unpack clears for "Swapping..." comes back when no viewer
    // follows, so that the list returns over what it stood on.
    screen::SavedRegion under;
    screen::savescreen(under, 0, 0, static_cast<std::int16_t>(screen::writer.max_column() + 1),
                       static_cast<std::int16_t>(screen::writer.max_row() + 1));
    std::string reason;
    switch (unpack_swapping(origin, name, reason)) {
        case archive::Unpacked::yes: {
            std::optional<packet::Failure> failure = open_packet(name, origin);
            if (failure) screen::restorescreen(under);
            else under.cells.reset();   // the viewer has drawn the whole screen since
            return failure;
        }
        case archive::Unpacked::name_taken:
            screen::restorescreen(under);
            show_error(5, "Error: there is already a file named\r\n" + name + "\r\nin the current directory - Press a key.");
            return std::nullopt;
        case archive::Unpacked::not_started: {
            const int error = errno;
            screen::restorescreen(under);
            return packet::Failure{std::string("Error running PKUNZIP (") + std::strerror(error) + ")"};
        }
        case archive::Unpacked::failed:
            screen::restorescreen(under);
            if (reason.empty()) show_error(4, "PKUNZIP could not unpack " + name + "\r\nPress a key.");
            else show_lines({"PKUNZIP could not unpack " + name, reason, "Press a key."});
            return std::nullopt;
    }
    return std::nullopt;
}

// The node's packets as they are on disk now. An archive that cannot be read
// any more is named; the packets found before it stay listed.
void find_packets_again_here(host::NodeEntry& node, const host::NetworkSettings& settings) {
    node.packets.clear();
    node.pending_bytes = 0;
    try {
        host::find_node_packets(settings, node);
    } catch (const packet::Failure& failure) {
        show_failure(failure);
    }
}

// The size in the row's 7 cells: the bytes when they fit, else kilobytes,
// megabytes and so on (1024 each, rounded up) with the unit's letter, so
// that a large packet never pushes its row past the box.
std::string size_cells(std::uint64_t size) {
    constexpr std::uint64_t kFitsAsIs = 9999999, kFitsWithUnit = 999999;
    char text[16];
    if (size <= kFitsAsIs) {
        std::snprintf(text, sizeof text, "%7llu", static_cast<unsigned long long>(size));
        return text;
    }
    std::uint64_t scaled = size;
    const char* unit = "kMGTP";
    do {
        scaled = scaled / 1024 + (scaled % 1024 != 0 ? 1 : 0);
    } while (scaled > kFitsWithUnit && unit[1] != '\0' && ++unit);
    std::snprintf(text, sizeof text, "%6llu%c", static_cast<unsigned long long>(scaled), *unit);
    return text;
}

// The node's packets found again as its folder changed while the list was
// shown. A packet that cannot be read just now (an archive being written)
// leaves the list as it is, without a box over it: the writer's next change
// reads it again.
void read_packets_quietly(host::NodeEntry& node, const host::NetworkSettings& settings) {
    host::NodeEntry found = node;
    found.packets.clear();
    found.pending_bytes = 0;
    try {
        host::find_node_packets(settings, found);
    } catch (const packet::Failure&) {
        return;
    }
    node = std::move(found);
}

// The row of the packet `was` in the node's packets found again: the same
// name, else as near the old row as the list allows.
std::int16_t row_of_packet(const host::NodeEntry& node, const std::optional<host::PacketEntry>& was, std::int16_t index) {
    if (was)
        for (std::size_t i = 0; i < node.packets.size(); ++i)
            if (node.packets[i].letter == was->letter && node.packets[i].in_zip == was->in_zip)
                return static_cast<std::int16_t>(i);
    return static_cast<std::int16_t>(std::clamp<int>(index, 0, std::max(0, node.packet_count() - 1)));
}

std::int16_t read_packets_keeping(host::NodeEntry& node, const host::NetworkSettings& settings, LiveList& live,
                                  std::int16_t selected) {
    std::optional<host::PacketEntry> was;
    if (selected >= 0 && selected < node.packet_count()) was = node.packets[static_cast<std::size_t>(selected)];
    read_packets_quietly(node, settings);
    live.watch.read(live.view);
    return row_of_packet(node, was, selected);
}

}  // namespace

archive::Unpacked unpack_swapping(packet::ZipOrigin& origin, const std::string& name, std::string& reason) {
    const auto swapping = [](const std::string& program, const std::vector<std::string>& args, std::string* why) {
        screen::writer.attribute = screen::kNormalAttribute;
        screen::screen_putch(kFormFeed);
        screen::screen_printf("Swapping...\r\n");
        return archive::spawn_program(program, args, why);
    };
    return archive::unpack_packet(origin, name, swapping, reason);
}

void show_open_failure(const packet::Failure& failure) { show_failure(failure); }

std::optional<packet::Failure> open_zipped_packet(const host::NodeEntry& node, const host::PacketEntry& packet,
                                                  const host::NetworkSettings& settings,
                                                  const OpenPacketFn& open_packet) {
    return open_zipped(node, packet, settings, open_packet);
}

void find_packets_again(host::NodeEntry& node, const host::NetworkSettings& settings) {
    find_packets_again_here(node, settings);
}

void draw_packet_row(const host::NodeEntry& node, std::int16_t column, std::int16_t row, std::int16_t width,
                     std::int16_t index, std::uint8_t attribute) {
    if (index < 0 || index >= node.packet_count()) return;
    const host::PacketEntry& packet = node.packets[static_cast<std::size_t>(index)];
    screen::writer.attribute = attribute;

    int hour = packet.dos_time >> 11;
    const int minute = (packet.dos_time >> 5) & 0x3F;
    const int second = (packet.dos_time & 0x1F) * 2;
    // Noon to 12:59 is afternoon: "12:30:00p", while midnight's hour is "12:30:00a".
    const char* suffix = "a";
    if (hour >= 12) {
        if (hour > 12) hour -= 12;
        suffix = "p";
    } else if (hour == 0) {
        hour = 12;
    }
    const int year = ((packet.dos_date >> 9) + 80) % 100;
    const int month = (packet.dos_date >> 5) & 0x0F;
    const int day = packet.dos_date & 0x1F;

    char text[96];
    std::snprintf(text, sizeof text, "  %c   %12.12s  %7s %2d-%02d-%02d%4d:%02d:%02d%s", packet.in_zip ? '*' : ' ',
                  host::packet_file_name(packet.letter, node.node_number).c_str(), size_cells(packet.size).c_str(),
                  month, day, year, hour, minute, second, suffix);
    // Cut at the width: a longer row would run over the box's frame.
    screen::screen_printf_at(column, row, "%-*.*s", width, width, text);
}

void choose_packet(host::NodeEntry& node, const host::NetworkSettings& settings, std::int16_t& last_packet,
                   const OpenPacketFn& open_packet, QueueWatch* watch, QueueWatch::View view) {
    std::optional<LiveList> live;
    if (watch && watch->on()) live.emplace(LiveList{*watch, view, {}});
    screen::ChooserHandBack hand_back;
    hand_back.caller_takes = [&live](screen::KeyCode key) {
        if (key == screen::key::wake) return live && live->watch.due(live->view);
        return key == screen::key::resize;
    };
    if (live) hand_back.wake_source = [&live] { return live->watch.wake_source(live->view); };
    for (;;) {
        // What changed while the list was not shown (a packet viewed, a box
        // above it) is shown now.
        if (live && live->watch.behind(live->view)) {
            if (hand_back.resume)
                hand_back.resume->selected = read_packets_keeping(node, settings, *live, hand_back.resume->selected);
            else if (last_packet >= 0)
                last_packet = read_packets_keeping(node, settings, *live, last_packet);
            else
                read_packets_keeping(node, settings, *live, 0);
        }
        screen::SavedRegion region;
        std::int16_t column = -1, row = -1;
        screen::open_box(column, row, kBoxWidth, kBoxHeight, kBoxAttribute, &region,
                         "Packets for " + std::to_string(node.node_number));
        screen::screen_printf(" Zip? Filename         Size     Date      Time\r\n");
        if (node.packets.empty()) {
            screen::screen_printf("\r\n\r\nNo packets for this node - press a key\r\n");
            screen::wait_for_key_or_click();
            screen::restorescreen(region);
            last_packet = -1;
            return;
        }
        last_packet = screen::choose_from_list(
            node.packet_count(), static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(row + 2),
            kBoxWidth - 2, kListRows, kListAttribute, kBarAttribute, last_packet,
            [&](std::int16_t c, std::int16_t r, std::int16_t w, std::int16_t i, std::uint8_t a) {
                draw_packet_row(node, c, r, w, i, a);
            },
            &hand_back);
        screen::restorescreen(region);
        if (last_packet == screen::kChooserHandedBack) {
            last_packet = hand_back.place.selected;
            hand_back.resume = hand_back.place;
            if (hand_back.key == screen::key::wake) {
                last_packet = hand_back.resume->selected =
                    read_packets_keeping(node, settings, *live, hand_back.place.selected);
                continue;
            }
            // A new size: the box again in the middle, the bar where it was.
            if (!screen::take_new_size()) continue;
            last_packet = -1;   // Esc while the terminal was too small
        }
        hand_back.resume.reset();
        if (last_packet < 0) return;

        const host::PacketEntry& packet = node.packets[static_cast<std::size_t>(last_packet)];
        const std::optional<packet::Failure> failure =
            packet.in_zip ? open_zipped(node, packet, settings, open_packet)
                          : open_packet(host::node_file_path(settings, packet.letter, node.node_number), std::nullopt);
        if (failure) show_failure(*failure);
        find_packets_again(node, settings);
        if (live) live->watch.read(live->view);
        if (last_packet >= node.packet_count()) last_packet = static_cast<std::int16_t>(node.packet_count() - 1);
    }
}

}  // namespace netpick
