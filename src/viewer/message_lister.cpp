/*
 * Shows the packet's messages as a wide list in which the user picks one, flags it deleted, sorts
 * the rows or works on marks. message_lister opens the frame, reads the summaries once and then
 * loops around the list chooser, which calls back to draw rows and flip deletions and hands
 * certain keys back to the loop. A row number is not a message index: rows.order translates, and
 * both row callbacks go through it. The covered screen region, the writer's attribute and its
 * colour code switch are put back before the lister returns.
 */
#include "viewer/message_lister.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/files/files.h"
#include "platform/terminal/console.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/list_chooser.h"
#include "screen/screen_size.h"
#include "screen/screen_writer.h"
#include "viewer/mark_menu.h"
#include "viewer/marked_commands.h"
#include "viewer/status_line.h"

namespace viewer {

namespace {

constexpr std::uint8_t kHintAttribute = 0x1F;
constexpr std::uint8_t kListAttribute = 0x30;
constexpr std::uint8_t kBarAttribute = 0x7F;
constexpr std::int16_t kDeleteAction = 1;
constexpr std::int16_t kHeaderItem = -1;
// Code page 437's ▼, in the blank before the sorted column's title.
constexpr char kSortMark = '\x1F';
constexpr std::size_t kFirstTextColumn = 14;   // where From starts, after " Num Del Type "
constexpr std::size_t kTextColumnStep = 41;    // a field of 40 and its blank
// The longest row and the rest of the screen decide how far the rows shift.
constexpr int kShiftBase = 179;

// Sizes the three vectors for `count` messages and lets row i show message i, the packet's order.
// Running out of memory becomes false, so that the caller can tell the user and the exception goes
// no further.
bool take_summaries(ListerRows& rows, std::uint32_t count) {
    try {
        rows.summaries.assign(count, packet::ListerRecord{});
        rows.posted.assign(count, 0);
        rows.order.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) rows.order[i] = i;
    return true;
}

// A record that cannot be read ends the reading; the rows after it stay empty.
void read_summaries(packet::OpenPacket& packet, ListerRows& rows) {
    for (std::uint32_t i = 0; i < rows.summaries.size(); ++i) {
        if (!packet.file.seek(packet.index[i].record_start) ||
            packet::read_message_summary(packet.file, rows.summaries[i], &rows.posted[i]) != 1) {
            // A failed read may have filled part of the record, so the row is emptied before the
            // reading stops.
            rows.summaries[i] = packet::ListerRecord{};
            return;
        }
    }
}

std::string figure_text(const char* format, long figure) {
    char text[64];
    std::snprintf(text, sizeof text, format, figure);
    return text;
}

void show_figure_status(const ViewerContext& context, const char* format, long figure) {
    show_status(context, figure_text(format, figure).c_str());
}

// The hint row and the framed box over the whole screen but its last two
// rows, at the screen's present size.
struct ListerFrame {
    screen::SavedRegion region;
    std::int16_t columns = 0;
    std::int16_t rows = 0;
};

// Reads the screen size anew on each call and overwrites frame.region, so a frame that is already
// open has to be restored first.
void open_frame(ListerFrame& frame) {
    frame.columns = static_cast<std::int16_t>(screen::writer.max_column() + 1);
    frame.rows = static_cast<std::int16_t>(screen::writer.max_row() + 1);
    screen::writer.attribute = kHintAttribute;
    // On a screen of 25 rows the hint goes to row 23, just under the box, which takes rows 0 to
    // 22.
    screen::screen_printf_eol(0, static_cast<std::int16_t>(frame.rows - 2),
                              "Use cursor keys/home/end/pgup/pgdn to move, Enter to select, del to delete.");
    screen::writer.attribute = kListAttribute;
    std::int16_t column = 0, row = 0;
    screen::open_box(column, row, frame.columns, static_cast<std::int16_t>(frame.rows - 2), kListAttribute,
                     &frame.region, "Message Lister");
}

// The deleted mark stays what it always was; damage shows only where no mark is.
char flag_mark(bool deleted, bool damaged) {
    if (deleted) return '*';
    return damaged ? '!' : ' ';
}

}  // namespace

std::string lister_header_text(ListerOrder sorted_by) {
    char text[256];
    std::snprintf(text, sizeof text, " Num Del Type %-40s %-40s %-40s %-40s", "From", "To", "Title", "Date");
    std::size_t title_at = 0;
    switch (sorted_by) {
        case ListerOrder::packet: return text;   // as the lister always showed it
        case ListerOrder::from: title_at = kFirstTextColumn; break;
        case ListerOrder::to: title_at = kFirstTextColumn + kTextColumnStep; break;
        case ListerOrder::title: title_at = kFirstTextColumn + 2 * kTextColumnStep; break;
        case ListerOrder::date: title_at = kFirstTextColumn + 3 * kTextColumnStep; break;
    }
    // For the order by To, title_at is 14 + 41 = 55 and the mark replaces the blank at 54. Packet
    // order has returned above, as its title_at of 0 would wrap here.
    text[title_at - 1] = kSortMark;
    return text;
}

char lister_flag(bool deleted, bool damaged, bool marked) {
    const char flag = flag_mark(deleted, damaged);
    // A mark only fills a cell left blank, so deletion and damage stay visible on a marked
    // message.
    return flag == ' ' && marked ? '+' : flag;
}

std::string lister_row_text(const ListerRows& rows, const packet::MessageIndex& index,
                            const packet::PacketDamage& damage, std::uint32_t message, const MessageMarks* marks) {
    const packet::ListerRecord& summary = rows.summaries[message];
    char text[256];
    // Each text is padded and cut to 40 characters, which keeps it under its title in the header.
    // The usual length is 14 + 4 * 40 + 3 = 177, well inside the buffer. Message 0 shows as number
    // 1.
    std::snprintf(text, sizeof text, " %-4u %c %5ld %-40.40s %-40.40s %-40.40s %-40.40s", message + 1,
                  lister_flag(index[message].deleted != 0, damage.message_damaged(message),
                              marks != nullptr && marks->marked(message)),
                  static_cast<long>(summary.subtype), summary.from_text,
                  summary.to_text, summary.title, summary.date_text);
    return text;
}

void draw_lister_row(const ListerRows& rows, const packet::MessageIndex& index, const packet::PacketDamage& damage,
                     std::int16_t column,
                     std::int16_t row, std::int16_t width, std::int16_t item, std::uint8_t attribute,
                     std::int16_t shift, const MessageMarks* marks) {
    std::string text;
    if (item == kHeaderItem)
        text = lister_header_text(rows.sorted_by);
    else if (item >= 0 && static_cast<std::size_t>(item) < rows.order.size())
        text = lister_row_text(rows, index, damage, rows.order[static_cast<std::size_t>(item)], marks);
    else
        return;
    screen::writer.attribute = attribute;
    const std::size_t from = static_cast<std::size_t>(std::max(0, shift * kListerShiftStep));
    // At shift 10 the first 100 characters go and 77 of 177 are left; a width of 78 then adds one
    // blank. Filling up to the width covers whatever the row showed before.
    text.erase(0, std::min(from, text.size()));
    // A negative width counts as 0, since the cast would turn it into a huge size.
    text.resize(static_cast<std::size_t>(std::max<std::int16_t>(width, 0)), ' ');
    screen::screen_puts_at(column, row, text.c_str());
}

void lister_key_action(const ListerRows& rows, packet::OpenPacket& packet, std::int16_t item, std::int16_t action) {
    if (action != kDeleteAction || item < 0 || static_cast<std::size_t>(item) >= rows.order.size()) return;
    // A flip, so Del on a deleted message brings it back; `changed` stays true even then.
    packet.index[rows.order[static_cast<std::size_t>(item)]].deleted ^= 1;
    packet.changed = true;
}

void message_lister(packet::OpenPacket& packet, ViewerContext& context, std::uint32_t& current,
                    MessageMarks* marks) {
    ListerFrame frame;
    open_frame(frame);

    const std::uint32_t count = packet.message_count();
    // Worked out in 64 bits so that a large count cannot wrap. 390 messages need 65520 bytes and
    // are accepted, 391 need 65688 and are refused. The limit also keeps the row numbers within
    // std::int16_t.
    const std::int64_t need = std::int64_t{count} * kListerRecordBytes;
    ListerRows rows;
    if (need >= kListerBlockLimit || !take_summaries(rows, count)) {
        show_figure_status(context, "Not enough memory! (%ld needed)  Press a key.", static_cast<long>(need));
        screen::wait_for_key_or_click();
        screen::restorescreen(frame.region);
        screen::writer.attribute = screen::kNormalAttribute;
        return;
    }
    show_status(context, "Reading messages...");
    platform::console().present();   // seen while a slow disk delivers the records
    read_summaries(packet, rows);
    std::string status = figure_text("Choose a message.  (%ld used)", static_cast<long>(need));
    show_status(context, status.c_str());

    // The rows are still in packet order, so this equals `current`, or `count` when no message has
    // that index.
    const auto initial = std::find(rows.order.begin(), rows.order.end(), current) - rows.order.begin();
    const screen::DrawWideRow draw = [&](std::int16_t c, std::int16_t r, std::int16_t w, std::int16_t item,
                                         std::uint8_t attribute, std::int16_t shift) {
        draw_lister_row(rows, packet.index, packet.damage, c, r, w, item, attribute, shift, marks);
    };
    const screen::ActOnItem act = [&](std::int16_t item, std::int16_t action) {
        lister_key_action(rows, packet, item, action);
    };
    screen::ChooserHandBack hand_back;
    // Picks the keys that the loop below handles itself. Sorting and resizing work without marks;
    // the other keys need them, which is why the loop's last branch can only mean `o` or `O`.
    hand_back.caller_takes = [marks](screen::KeyCode key) {
        if (key == 'o' || key == 'O' || key == screen::key::resize) return true;
        if (marks == nullptr) return false;
        if (key == ' ' || key == 'M' || key == 'm') return true;
        // Del and X act on the marks while there are any; Del without them
        // stays the chooser's own.
        return marks->any() && (key == screen::key::del || key == 'X' || key == 'x');
    };
    // Colour codes in names and titles show as the characters they are.
    screen::writer.colour_codes_enabled = 0;
    std::int16_t chosen = screen::kChooserHandedBack;
    while (chosen == screen::kChooserHandedBack) {
        // Computed on each pass because a resize changes frame.columns. With 80 columns it is 99 /
        // 10 + 1 = 10, enough to bring the end of a 177-character row into the 78 columns shown.
        // With 200 columns the sum is -1, raised to 0.
        const int max_shift = std::max(0, (kShiftBase - frame.columns) / kListerShiftStep + 1);
        chosen = screen::choose_from_wide_list(
            static_cast<std::int16_t>(count), 1, 2, static_cast<std::int16_t>(frame.columns - 2),
            static_cast<std::int16_t>(frame.rows - 5), kListAttribute, kBarAttribute,
            static_cast<std::int16_t>(initial), 0, static_cast<std::int16_t>(max_shift), draw, act, &hand_back);
        if (chosen != screen::kChooserHandedBack) break;
        screen::ChooserPlace place = hand_back.place;
        if (hand_back.key == screen::key::resize) {
            // The frame again at the new size, over the screen it covered.
            screen::restorescreen(frame.region);
            const bool esc = screen::take_new_size();
            open_frame(frame);
            show_status(context, status.c_str());
            // Ends the loop as leaving the chooser with Esc does, and `current` keeps its value.
            if (esc) chosen = -1;
        } else if (marks != nullptr && hand_back.key != 'o' && hand_back.key != 'O') {
            // Colour codes act again in the dialogs' own texts.
            screen::writer.colour_codes_enabled = 1;
            const std::uint32_t selected = rows.order[static_cast<std::size_t>(place.selected)];
            std::string told;
            if (hand_back.key == ' ') {
                marks->toggle(selected);
                ++place.selected;   // the chooser keeps it on the last row
                ++place.bar;
            } else if (hand_back.key == 'M' || hand_back.key == 'm') {
                told = run_mark_menu(packet, context, *marks);
            } else if (hand_back.key == screen::key::del) {
                // The result is not needed: the draw callback reads the index and the marks as
                // they are now, whether the answer was yes or no.
                delete_marked(packet, *marks);
            } else {
                told = extract_marked(packet, *marks, context.networks).failure;
            }
            screen::writer.colour_codes_enabled = 0;
            // `told` is shown once and not stored, so the standing text returns with the next
            // marks command that has nothing to tell.
            show_status(context, (told.empty() ? status : told).c_str());
        } else {
            // The next order, with the message under the bar kept there.
            const std::uint32_t selected = rows.order[static_cast<std::size_t>(place.selected)];
            rows.sorted_by = next_lister_order(rows.sorted_by);
            rows.order = lister_order_of(rows.summaries, rows.posted, rows.sorted_by);
            // Looks up the message's new row: if message 7 now stands on row 2, place.selected
            // becomes 2, while place.bar is left as it was.
            place.selected = static_cast<std::int16_t>(std::find(rows.order.begin(), rows.order.end(), selected) -
                                                       rows.order.begin());
            status = std::string("Order: ") + lister_order_name(rows.sorted_by);
            show_status(context, status.c_str());
        }
        hand_back.resume = place;
    }
    screen::writer.colour_codes_enabled = 1;
    // `chosen` is a row of the present order, so it is translated back to a message index; a
    // negative value leaves `current` alone.
    if (chosen >= 0) current = rows.order[static_cast<std::size_t>(chosen)];

    screen::restorescreen(frame.region);
    screen::writer.attribute = screen::kNormalAttribute;
}

}  // namespace viewer
