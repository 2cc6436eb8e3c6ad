#include "netpick/packet_chooser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "netpick/node_packets.h"
#include "platform/files/files.h"
#include "netpick/archivers.h"
#include "screen/boxes.h"
#include "screen/fatal_error.h"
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
constexpr std::uint8_t kFormFeed = 12;

// A red box with the given lines, closed after a key.
void show_error(std::int16_t height, const std::string& text) {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    char no_title[] = "";
    screen::open_box(column, row, 41, height, kErrorAttribute, &region, no_title);
    screen::screen_puts(text.c_str());
    screen::read_key();
    screen::restorescreen(region);
}

// Unpacks a zipped packet into the current directory and opens it there. A
// file of that name already there is never touched, and is never taken for
// the unpacked copy.
void open_zipped(const NodeEntry& node, const PacketEntry& packet, const NetworkSettings& settings,
                 const OpenPacketFn& open_packet) {
    const std::string zip_path = settings.packet_dir + "\\" + packet_file_name('Z', node.node_number);
    const std::string name = packet_file_name(packet.letter, node.node_number);
    if (platform::file_exists(name)) {
        show_error(5, screen::format_message("Error: there is already a file named\r\n%s\r\n"
                                             "in the current directory - Press a key.",
                                             name.c_str()));
        return;
    }
    screen::writer.attribute = screen::kNormalAttribute;
    screen::screen_putch(kFormFeed);
    screen::screen_printf("Swapping...\r\n");
    const int status = netpick::spawn_program("PKUNZIP.EXE", {zip_path, name});
    if (status == -1)
        screen::fatal_error(screen::format_message("Error running PKUNZIP (%s)", std::strerror(errno)), 255);
    if (status != 0 || !platform::file_exists(name)) {
        show_error(4, screen::format_message("PKUNZIP could not unpack %s\r\nPress a key.", name.c_str()));
        return;
    }
    open_packet(name, packet::ZipOrigin{zip_path});
}

}  // namespace

void draw_packet_row(const NodeEntry& node, std::int16_t column, std::int16_t row, std::int16_t width,
                     std::int16_t index, std::uint8_t attribute) {
    if (index < 0 || index >= node.packet_count()) return;
    const PacketEntry& packet = node.packets[static_cast<std::size_t>(index)];
    screen::writer.attribute = attribute;

    int hour = packet.dos_time >> 11;
    const int minute = (packet.dos_time >> 5) & 0x3F;
    const int second = (packet.dos_time & 0x1F) * 2;
    const char* suffix = "a";
    if (hour > 12) {
        hour -= 12;
        suffix = "p";
    } else if (hour == 0) {
        hour = 12;
    }
    const int year = ((packet.dos_date >> 9) + 80) % 100;
    const int month = (packet.dos_date >> 5) & 0x0F;
    const int day = packet.dos_date & 0x1F;

    char text[96];
    std::snprintf(text, sizeof text, "  %c   %12.12s  %7lu %2d-%02d-%02d%4d:%02d:%02d%s", packet.in_zip ? '*' : ' ',
                  packet_file_name(packet.letter, node.node_number).c_str(), static_cast<unsigned long>(packet.size),
                  month, day, year, hour, minute, second, suffix);
    // Cut at the width: a longer row would run over the box's frame.
    screen::screen_printf_at(column, row, "%-*.*s", width, width, text);
}

void choose_packet(const NodeEntry& node, const NetworkSettings& settings, std::int16_t& last_packet,
                   const OpenPacketFn& open_packet) {
    screen::ChooserHandBack hand_back;
    hand_back.caller_takes = [](screen::KeyCode key) { return key == screen::key::resize; };
    for (;;) {
        screen::SavedRegion region;
        std::int16_t column = -1, row = -1;
        char title[32];
        std::snprintf(title, sizeof title, "Packets for %lu", static_cast<unsigned long>(node.node_number));
        screen::open_box(column, row, kBoxWidth, kBoxHeight, kBoxAttribute, &region, title);
        screen::screen_printf(" Zip? Filename         Size     Date      Time\r\n");
        if (node.packets.empty()) {
            screen::screen_printf("\r\n\r\nNo packets for this node - press a key\r\n");
            screen::read_key();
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
            // A new size: the box again in the middle, the bar where it was.
            last_packet = hand_back.place.selected;
            hand_back.resume = hand_back.place;
            if (!screen::take_new_size()) continue;
            last_packet = -1;   // Esc while the terminal was too small
        }
        hand_back.resume.reset();
        if (last_packet < 0) return;

        const PacketEntry& packet = node.packets[static_cast<std::size_t>(last_packet)];
        if (packet.in_zip)
            open_zipped(node, packet, settings, open_packet);
        else
            open_packet(settings.packet_dir + "\\" + packet_file_name(packet.letter, node.node_number), std::nullopt);
    }
}

}  // namespace netpick
