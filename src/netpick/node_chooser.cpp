#include "netpick/node_chooser.h"

#include <algorithm>
#include <cstdio>

#include "host/day_number.h"
#include "screen/boxes.h"
#include "screen/list_chooser.h"
#include "screen/screen_size.h"
#include "screen/screen_writer.h"

namespace netpick {

namespace {

constexpr std::uint8_t kBoxAttribute = 0x5F;      // bright white on magenta
constexpr std::uint8_t kHeaderAttribute = 0x5E;   // yellow on magenta
constexpr std::uint8_t kBarAttribute = 0x1F;      // bright white on blue
constexpr std::int16_t kBoxWidth = 73, kBoxHeight = 13, kListRows = 10;
constexpr std::uint8_t kChangedForeground = 0x0E;   // yellow: the number of a node whose mail changed

// A pair of YYMMDD as a decimal conversion reads it: it must begin with a
// digit; a missing pair gives 0.
std::int16_t date_pair(const std::string& date, std::size_t at) {
    auto digit = [&](std::size_t i) { return i < date.size() && date[i] >= '0' && date[i] <= '9'; };
    if (!digit(at)) return 0;
    std::int16_t value = static_cast<std::int16_t>(date[at] - '0');
    if (digit(at + 1)) value = static_cast<std::int16_t>(value * 10 + (date[at + 1] - '0'));
    return value;
}

}  // namespace

ContactTexts contact_texts(const std::string& last_date, std::int32_t today) {
    const std::int16_t yy = date_pair(last_date, 0);
    std::int16_t month = date_pair(last_date, 2);
    const std::int16_t day = date_pair(last_date, 4);
    if (yy == 0) return {};
    if (month < 1) month = 1;
    if (month > 12) month = 12;
    // The stored year has two digits: counted in full years, so that the
    // count runs on across the turn of a century.
    const std::int16_t year = host::full_year(yy, host::year_of_day_number(today));
    std::int32_t days = today - host::day_number(year, month, day);
    if (days < 0) days = 0;
    char date[32], age[32];
    std::snprintf(date, sizeof date, "%2d/%02d/%02d", month, day, yy);
    std::snprintf(age, sizeof age, "(%d days)", days);
    return {date, age};
}

void draw_node_row(const host::NodeTable& table, std::int32_t today, std::int16_t column, std::int16_t row,
                   std::int16_t width, std::int16_t index, std::uint8_t attribute) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return;
    const host::NodeEntry& node = table[static_cast<std::size_t>(index)];
    const ContactTexts contact = contact_texts(node.last_date, today);
    screen::writer.attribute = attribute;
    char text[160];
    std::snprintf(text, sizeof text, "%-11lu %7luk %9d %8.8s %-11.11s %7luk   %7luk",
                  static_cast<unsigned long>(node.node_number), static_cast<unsigned long>(node.pending_bytes / 1024),
                  node.packet_count(), contact.date.c_str(), contact.days.c_str(),
                  static_cast<unsigned long>(node.sent_total), static_cast<unsigned long>(node.received_total));
    // Cut at the width: a longer row would run over the box's frame.
    screen::screen_printf_at(column, row, "%-*.*s", width, width, text);
    if (node.mail_changed) {
        screen::writer.attribute = static_cast<std::uint8_t>((attribute & 0xF0) | kChangedForeground);
        screen::screen_printf_at(column, row, "%lu", static_cast<unsigned long>(node.node_number));
        screen::writer.attribute = attribute;
    }
}

std::int16_t row_of_node(const host::NodeTable& table, std::optional<std::uint32_t> node, std::int16_t index) {
    if (node)
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].node_number == *node) return static_cast<std::int16_t>(i);
    if (table.empty()) return 0;
    return static_cast<std::int16_t>(
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max<std::int16_t>(index, 0)), 0, table.size() - 1));
}

namespace {

// Reads the table again through `live`, the bar staying on its node.
std::int16_t read_again(const host::NodeTable& table, LiveList& live, std::int16_t selected) {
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
        return key == screen::key::resize || key == screen::key::ctrl_l;
    };
    if (live && live->watch.on())
        hand_back.wake_source = [live] { return live->watch.wake_source(live->view); };
    for (;;) {
        // What changed while the list was not shown (a packet viewed, a box
        // above it) is shown now.
        if (live && live->watch.on() && live->watch.behind(live->view)) {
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
        hand_back.resume = hand_back.place;
        if (hand_back.key == screen::key::wake) {
            hand_back.resume->selected = read_again(table, *live, hand_back.place.selected);
            continue;
        }
        // A new size: the box again in the middle, the bar where it was.
        if (screen::take_new_size()) return {-1};
    }
}

}  // namespace netpick
