/*
 * Draws the table of nodes as a boxed list and turns the key that ends it into a NodeChoice. Each
 * pass of the loop in choose_node brings a stale table up to date, opens the box, lets the list
 * chooser call draw_node_row for its rows, and puts the screen back before acting on the result. A
 * wake or a new size starts another pass with the bar's place carried over; other endings return
 * to the caller. The table belongs to the caller and changes here only through the callback in
 * LiveList.
 */
#include "netpick/node_chooser.h"

#include <algorithm>
#include <cstdio>

#include "host/node_figures.h"
#include "screen/boxes.h"
#include "screen/list_chooser.h"
#include "screen/screen_size.h"
#include "screen/screen_writer.h"

namespace netpick {

namespace {

constexpr std::uint8_t kBoxAttribute = 0x5F;      // bright white on magenta
constexpr std::uint8_t kHeaderAttribute = 0x5E;   // yellow on magenta
constexpr std::uint8_t kBarAttribute = 0x1F;      // bright white on blue
// The height is ten rows, the header and two frame lines; the width less the frame leaves 71
// columns, just what a row of draw_node_row fills.
constexpr std::int16_t kBoxWidth = 73, kBoxHeight = 13, kListRows = 10;
constexpr std::uint8_t kChangedForeground = 0x0E;   // yellow: the number of a node whose mail changed

}  // namespace

ContactTexts contact_texts(const std::string& last_date, std::int32_t today) {
    return contact_texts(host::last_contact(last_date, today));
}

ContactTexts contact_texts(const std::optional<host::LastContact>& contact) {
    if (!contact) return {};
    char date[32], age[32];
    // Month 3, day 7, year 5 gives " 3/07/05", the eight cells the row keeps for it.
    std::snprintf(date, sizeof date, "%2d/%02d/%02d", contact->month, contact->day, contact->yy);
    std::snprintf(age, sizeof age, "(%d days)", contact->days);
    return {date, age};
}

void draw_node_row(const host::NodeTable& table, std::int32_t today, std::int16_t column, std::int16_t row,
                   std::int16_t width, std::int16_t index, std::uint8_t attribute) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return;
    const host::NodeEntry& node = table[static_cast<std::size_t>(index)];
    // The figures --nodes writes, so that both tell the same.
    const host::NodeFigures figures = host::node_figures(node, today);
    const ContactTexts contact = contact_texts(figures.contact);
    screen::writer.attribute = attribute;
    char text[160];
    // Pending bytes are divided by 1024 and rounded down, so 1023 bytes show as 0k, while the two
    // totals are printed as stored.
    std::snprintf(text, sizeof text, "%-11lu %7luk %9d %8.8s %-11.11s %7luk   %7luk",
                  static_cast<unsigned long>(figures.node), static_cast<unsigned long>(figures.bytes / 1024),
                  static_cast<int>(figures.packets), contact.date.c_str(), contact.days.c_str(),
                  static_cast<unsigned long>(node.sent_total), static_cast<unsigned long>(node.received_total));
    // Cut at the width: a longer row would run over the box's frame.
    screen::screen_printf_at(column, row, "%-*.*s", width, width, text);
    if (node.mail_changed) {
        // Keeps the background half of the attribute, so the number stays readable on the bar too:
        // 0x5F becomes 0x5E, and 0x1F becomes 0x1E.
        screen::writer.attribute = static_cast<std::uint8_t>((attribute & 0xF0) | kChangedForeground);
        screen::screen_printf_at(column, row, "%lu", static_cast<unsigned long>(node.node_number));
        screen::writer.attribute = attribute;
    }
}

std::int16_t row_of_node(const host::NodeTable& table, std::optional<std::uint32_t> node, std::int16_t index) {
    if (node)
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].node_number == *node) return static_cast<std::int16_t>(i);
    // Must come before the clamp, where size() - 1 would wrap round for an empty table.
    if (table.empty()) return 0;
    // With four nodes, an old index of 9 gives 3 and -1 gives 0.
    return static_cast<std::int16_t>(
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max<std::int16_t>(index, 0)), 0, table.size() - 1));
}

namespace {

// Reads the table again through `live`, the bar staying on its node.
std::int16_t read_again(const host::NodeTable& table, LiveList& live, std::int16_t selected) {
    // The number is copied out first because the callback may replace the whole table, after which
    // the old row can hold another node.
    std::optional<std::uint32_t> on;
    if (selected >= 0 && static_cast<std::size_t>(selected) < table.size())
        on = table[static_cast<std::size_t>(selected)].node_number;
    live.read_again();
    live.watch.read(live.view);
    return row_of_node(table, on, selected);
}

}  // namespace

NodeChoice choose_node(const host::NodeTable& table, std::int32_t today, std::int16_t initial, LiveList* live) {
    screen::ChooserHandBack hand_back;
    hand_back.caller_takes = [live](screen::KeyCode key) {
        if (key == screen::key::wake) return live != nullptr && live->watch.due(live->view);
        return key == screen::key::resize || key == screen::key::ctrl_l || key == '/';
    };
    if (live && live->watch.on())
        hand_back.wake_source = [live] { return live->watch.wake_source(live->view); };
    for (;;) {
        // What changed while the list was not shown (a packet viewed, a box
        // above it) is shown now.
        if (live && live->watch.on() && live->watch.behind(live->view)) {
            // Before the first hand-back there is no resume place, so the bar's row travels in
            // `initial`; later it travels in `resume`.
            if (hand_back.resume)
                hand_back.resume->selected = read_again(table, *live, hand_back.resume->selected);
            else
                initial = read_again(table, *live, initial);
        }
        screen::SavedRegion region;
        std::int16_t column = -1, row = -1;
        screen::open_box(column, row, kBoxWidth, kBoxHeight, kBoxAttribute, &region, "Choose a node");
        screen::writer.attribute = kHeaderAttribute;
        screen::screen_printf("Node        Pending  # Packets     Last         Total: Sent   Received");
        const std::int16_t chosen = screen::choose_from_list(
            static_cast<std::int16_t>(table.size()), static_cast<std::int16_t>(column + 1),
            static_cast<std::int16_t>(row + 2), kBoxWidth - 2, kListRows, kBoxAttribute, kBarAttribute, initial,
            [&](std::int16_t c, std::int16_t r, std::int16_t w, std::int16_t i, std::uint8_t a) {
                draw_node_row(table, today, c, r, w, i, a);
            },
            &hand_back);
        screen::restorescreen(region);
        if (chosen != screen::kChooserHandedBack) return {chosen};
        if (hand_back.key == screen::key::ctrl_l) return {hand_back.place.selected, true};
        if (hand_back.key == '/') return {hand_back.place.selected, false, true};
        // Set before the wake branch, which writes the bar's new row through it.
        hand_back.resume = hand_back.place;
        // `live` is not null here, since caller_takes accepts a wake only with one.
        if (hand_back.key == screen::key::wake) {
            hand_back.resume->selected = read_again(table, *live, hand_back.place.selected);
            continue;
        }
        // A new size: the box again in the middle, the bar where it was.
        if (screen::take_new_size()) return {-1};
    }
}

}  // namespace netpick
