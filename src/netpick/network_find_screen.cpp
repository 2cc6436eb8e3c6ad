/*
 * Runs the network-wide find on screen: it asks for a pattern, searches behind a progress box,
 * lists the matching rows and opens the packet of a chosen one. run_network_find drives the loop
 * and holds the current NetworkFind, whose hits are indexes into the node table. When a packet's
 * file has changed while it was open, the node's packets must be read again and the whole search
 * repeated before the list is drawn, because the old indexes may no longer fit. Each box saves the
 * region beneath it and restores it before the next step.
 */
#include "netpick/network_find_screen.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "host/node_packets.h"
#include "netpick/network_find.h"
#include "platform/files/files.h"
#include "platform/system/system.h"
#include "platform/terminal/console.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/list_chooser.h"
#include "screen/screen_size.h"
#include "screen/screen_writer.h"

namespace netpick {

namespace {

constexpr std::uint8_t kAskAttribute = 0x3F;      // bright white on cyan, as the viewer's find box
constexpr std::uint8_t kListAttribute = 0x3F;
constexpr std::uint8_t kBarAttribute = 0x70;      // black on light grey
constexpr std::uint8_t kErrorAttribute = 0x4F;    // bright white on red
// The border takes two cells each way: a width of 62 leaves the 60 of kPatternLength, and a height
// of 5 leaves rows for the prompt, the field and an error. Change them together.
constexpr std::int16_t kAskWidth = 62, kAskHeight = 5;
constexpr std::uint16_t kPatternLength = 60;
constexpr std::int16_t kProgressWidth = 44, kProgressHeight = 3;
constexpr std::int16_t kListWidth = 78, kListRows = 12;
constexpr unsigned kMostThreads = 8;

// Whether Esc waits at the keyboard; other keys pressed meanwhile are dropped.
bool esc_waiting() {
    // Reading ends at the first Esc, so keys pressed after it stay waiting.
    while (const std::optional<screen::KeyCode> key = screen::key_if_waiting())
        if (*key == screen::key::esc) return true;
    return false;
}

// The box of the pattern; false for Esc or an empty field. A pattern PCRE2
// refuses is shown with its error and edited again.
bool ask_pattern(std::string& remembered, text::TextPattern& pattern) {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    // open_box settles column and row, passed in as -1, and the positions below are counted from
    // them.
    screen::open_box(column, row, kAskWidth, kAskHeight, kAskAttribute, &region, "");
    screen::screen_puts("Find in every waiting packet (regular expression):");
    const auto field_column = static_cast<std::int16_t>(column + 1);
    const auto field_row = static_cast<std::int16_t>(row + 2);
    bool compiled = false;
    // Edits live in typed; remembered changes only once a pattern compiles, so Esc after a refused
    // one keeps the earlier text.
    std::string typed = remembered;
    for (;;) {
        // string::copy writes no terminator, so the zeroed 61st byte ends the text. A remembered
        // pattern longer than 60 characters is cut.
        char text[kPatternLength + 1] = {};
        typed.copy(text, kPatternLength);
        if (!screen::edit_line_accepted(field_column, field_row, kPatternLength, text, 0) || text[0] == 0) break;
        typed = text;
        if (pattern.compile(typed)) {
            remembered = typed;
            compiled = true;
            break;
        }
        char error[256];
        std::snprintf(error, sizeof error, "Error at offset %d: %s", pattern.error_offset(), pattern.error_text().c_str());
        screen::writer.attribute = kAskAttribute;
        // The error stays below the field while the pattern is edited again. Padding to 60 cells
        // wipes out a longer error from an earlier try, and the cut keeps it inside the border.
        screen::screen_printf_at(field_column, static_cast<std::int16_t>(row + 3), "%-60.60s", error);
    }
    screen::restorescreen(region);
    screen::writer.attribute = screen::kNormalAttribute;
    return compiled;
}

// The find with its progress box; Esc stops it.
NetworkFind search_with_progress(const host::NodeTable& table, const host::NetworkSettings& settings,
                                 const text::TextPattern& pattern) {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, kProgressWidth, kProgressHeight, kAskAttribute, &region, "Finding");
    const auto show = [&](std::size_t searched, std::size_t packets, std::size_t hits) {
        char line[96];
        std::snprintf(line, sizeof line, "%zu of %zu packets, %zu found (Esc stops)", searched, packets, hits);
        screen::writer.attribute = kAskAttribute;
        // Padded and cut to the 42 cells inside the border, so that a shorter line covers the one
        // before: "12 of 340 packets, 7 found (Esc stops)" has 38 characters and gets 4 blanks.
        screen::screen_printf_at(static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(row + 1), "%-*.*s",
                                 kProgressWidth - 2, kProgressWidth - 2, line);
        platform::console().present_throttled();
    };
    show(0, 0, 0);
    // Presented without the throttle, to have the box up before the first packet is finished.
    platform::console().present();
    // The texts are laid out at the present screen width, and a hit's row number counts in that
    // layout. esc_waiting is called on this thread only, even when workers search.
    NetworkFind find = find_in_network(table, settings, pattern, screen::writer.max_column() + 1, show, esc_waiting,
                                       std::min(platform::usable_processors(), kMostThreads));
    screen::restorescreen(region);
    return find;
}

// A red box with the lines, closed after a key.
void show_message_box(const std::string& text) {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    // Only the first line, up to the carriage return, sets the width: at least 24 plus 3, at most
    // the screen. "Not found!" has 10 characters and so gets a box of 27; a longer second line
    // would not widen it.
    const auto width = static_cast<std::int16_t>(std::min<std::size_t>(std::max<std::size_t>(text.find('\r') == std::string::npos ? text.size() : text.find('\r'), 24) + 3,
                                                                       static_cast<std::size_t>(screen::writer.max_column() + 1)));
    screen::open_box(column, row, width, 4, kErrorAttribute, &region, "");
    screen::screen_puts(text.c_str());
    screen::wait_for_key_or_click();
    screen::restorescreen(region);
}

void draw_hit_row(const host::NodeTable& table, const NetworkFind& find, std::int16_t column, std::int16_t row,
                  std::int16_t width, std::int16_t index, std::uint8_t attribute) {
    // An index outside the hits draws nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= find.hits.size()) return;
    const NetworkHit& hit = find.hits[static_cast<std::size_t>(index)];
    const host::NodeEntry& node = table[hit.node];
    const host::PacketEntry& packet = node.packets[hit.packet];
    char text[512];
    // A star marks a packet inside the archive, and messages are shown counted from 1. The columns
    // before the line take 48 cells, so a list 76 cells wide shows the first 28 of the matching
    // row.
    std::snprintf(text, sizeof text, "%-8lu %c%-12s %5lu %-18.18s %s", static_cast<unsigned long>(node.node_number),
                  packet.in_zip ? '*' : ' ', host::packet_file_name(packet.letter, node.node_number).c_str(),
                  static_cast<unsigned long>(hit.message + 1), hit.title.c_str(), hit.line.c_str());
    screen::writer.attribute = attribute;
    screen::screen_printf_at(column, row, "%-*.*s", width, width, text);
}

// The file whose change tells that a hit's packet was saved: the packet, or
// its node's archive.
std::string file_of(const host::NodeEntry& node, const host::PacketEntry& packet, const host::NetworkSettings& settings) {
    return host::node_file_path(settings, packet.in_zip ? 'Z' : packet.letter, node.node_number);
}

// Opens the hit's packet at its message; true when its file changed meanwhile.
bool open_hit(host::NodeTable& table, const NetworkHit& hit, const host::NetworkSettings& settings,
              const std::string& pattern, const OpenPacketAtFn& open_at) {
    host::NodeEntry& node = table[hit.node];
    // A copy, so that the entry stays usable even if the node's packet list is refilled while the
    // packet is open.
    const host::PacketEntry packet = node.packets[hit.packet];
    const std::string file = file_of(node, packet, settings);
    // For a zipped packet this is the archive's stamp, so a change to another entry in it counts
    // too.
    const std::optional<platform::FileStamp> before = platform::file_stamp(file);
    const PacketStart start{hit.message, pattern, hit.row};
    // open_zipped_packet takes an opener of two arguments; this one adds the starting message,
    // pattern and row, so both kinds of packet open at the hit.
    const OpenPacketFn open = [&](const std::string& path, const std::optional<packet::ZipOrigin>& zip) {
        return open_at(path, zip, start);
    };
    const std::optional<packet::Failure> failure =
        packet.in_zip ? open_zipped_packet(node, packet, settings, open) : open(file, std::nullopt);
    if (failure) show_open_failure(*failure);
    // Compared even after a failed opening. The stamps are optional, so one present only before or
    // only after also counts as a change.
    return platform::file_stamp(file) != before;
}

std::string list_title(const NetworkFind& find) {
    std::string title = std::to_string(find.hits.size()) + (find.hits.size() == 1 ? " line found" : " lines found");
    if (find.stopped)
        title += " (stopped after " + std::to_string(find.searched) + " of " + std::to_string(find.packets) + " packets)";
    return title;
}

}  // namespace

void run_network_find(host::NodeTable& table, const host::NetworkSettings& settings, std::string& remembered,
                      const OpenPacketAtFn& open_at) {
    text::TextPattern pattern;
    if (!ask_pattern(remembered, pattern)) return;
    NetworkFind find = search_with_progress(table, settings, pattern);
    if (find.hits.empty()) {
        show_message_box(std::string(find.stopped ? "Find stopped." : "Not found!") + "\r\nPress a key.");
        return;
    }
    // Kept outside the loop, because the place saved at a resize is needed when the list is built
    // again on the next pass.
    screen::ChooserHandBack hand_back;
    // A resize alone is handed back, since the box has to be closed and opened at the new size.
    hand_back.caller_takes = [](screen::KeyCode key) { return key == screen::key::resize; };
    std::int16_t chosen = 0;
    for (;;) {
        screen::SavedRegion region;
        std::int16_t column = -1, row = -1;
        const auto width = static_cast<std::int16_t>(std::min(kListWidth, static_cast<std::int16_t>(screen::writer.max_column() + 1)));
        // Twelve list rows, the heading and two border rows make the height of 15.
        screen::open_box(column, row, width, kListRows + 3, kListAttribute, &region, list_title(find));
        screen::writer.attribute = kListAttribute;
        screen::screen_printf("%-*.*s", width - 2, width - 2, "Node      Packet        Msg Title              Line");
        // The chooser counts in 16 bits, so hits past 32767 are not offered, though the title
        // gives the full number.
        chosen = screen::choose_from_list(
            static_cast<std::int16_t>(std::min<std::size_t>(find.hits.size(), INT16_MAX)),
            static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(row + 2), static_cast<std::int16_t>(width - 2),
            kListRows, kListAttribute, kBarAttribute, chosen,
            [&](std::int16_t c, std::int16_t r, std::int16_t w, std::int16_t i, std::uint8_t a) {
                draw_hit_row(table, find, c, r, w, i, a);
            },
            &hand_back);
        // Closed before the result is looked at, so that neither a resize nor an opened packet
        // finds the list's box still up.
        screen::restorescreen(region);
        if (chosen == screen::kChooserHandedBack) {
            // A new size: the box again in the middle, the bar where it was.
            chosen = hand_back.place.selected;
            hand_back.resume = hand_back.place;
            if (!screen::take_new_size()) continue;
            return;   // Esc while the terminal was too small
        }
        // An old resize place must not carry over to the next list; from here the bar is placed by
        // chosen.
        hand_back.resume.reset();
        if (chosen < 0) return;
        const NetworkHit hit = find.hits[static_cast<std::size_t>(chosen)];
        // With the file unchanged the hits still hold, and the same list comes back with the bar
        // on the same row.
        if (!open_hit(table, hit, settings, remembered, open_at)) continue;
        // Saved: the node's packets as they are now, and the hits again.
        find_packets_again(table[hit.node], settings);
        // Must follow the new reading of the node's packets, as the hits index into them. The
        // search covers the whole network again, and Esc can cut it short.
        find = search_with_progress(table, settings, pattern);
        if (find.hits.empty()) {
            show_message_box(std::string(find.stopped ? "Find stopped." : "Not found!") + "\r\nPress a key.");
            return;
        }
        // The new list may be shorter: with the bar on index 9 and 4 hits left, it goes to index
        // 3. The empty case has returned above, so the subtraction cannot wrap.
        chosen = static_cast<std::int16_t>(std::min<std::size_t>(static_cast<std::size_t>(chosen), find.hits.size() - 1));
    }
}

}  // namespace netpick
