/*
 * Splits a find into two halves with the viewer's redraw between them. run_find gets a compiled
 * pattern, picks where to start, searches, and on a hit stores it in the ViewerState with the
 * reload, redraw and show_found flags set. show_found_text must run after that redraw: it turns
 * the stored hit into a scroll position and recolours the matched cells. Between searches
 * context.find keeps the pattern as text, which n and N compile again.
 */
#include "viewer/find_command.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/terminal/console.h"
#include "screen/ansi.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/screen_writer.h"
#include "viewer/header_panel.h"
#include "viewer/status_line.h"
#include "viewer/text_area.h"
#include "viewer/text_find.h"

namespace viewer {

namespace {

constexpr std::uint8_t kBoxAttribute = 0x3F;   // bright white on cyan, as the search boxes
constexpr std::int16_t kBoxWidth = 62, kBoxHeight = 5;
constexpr std::uint16_t kPatternLength = 60;
// The box's width less its two border columns.
constexpr int kErrorWidth = 60;

int screen_columns() { return screen::writer.max_column() + 1; }

// Reverse video as ESC [ 7 m gives it.
std::uint8_t reversed(std::uint8_t attribute) {
    screen::ControlSequence reverse;
    reverse.final_character = 'm';
    reverse.count = 1;
    reverse.parameters[0] = 7;
    return screen::apply_graphic_rendition(attribute, reverse);
}

// Serves both the find box and the status line. snprintf cuts a long reason to 255 characters and
// still terminates it.
std::string error_line(const text::TextPattern& pattern) {
    char line[256];
    std::snprintf(line, sizeof line, "Error at offset %d: %s", pattern.error_offset(), pattern.error_text().c_str());
    return line;
}

}  // namespace

bool esc_waiting() {
    // An empty queue ends the loop, so this check never waits for a key.
    while (const std::optional<screen::KeyCode> key = screen::key_if_waiting())
        if (*key == screen::key::esc) return true;
    return false;
}

bool ask_find_pattern(FindMemory& memory, text::TextPattern& pattern) {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, kBoxWidth, kBoxHeight, kBoxAttribute, &region, "");
    screen::screen_puts("Find text (regular expression):");
    const std::int16_t field_column = static_cast<std::int16_t>(column + 1);
    const std::int16_t field_row = static_cast<std::int16_t>(row + 2);

    // Esc or an empty field does nothing: the pattern remembered stays the
    // one from before the box.
    const std::string before = memory.pattern;
    bool compiled = false;
    for (;;) {
        // Filled anew on each pass, so that a refused pattern comes back for editing. copy adds no
        // terminator: the zeroed array, one longer than the field, supplies it, and a remembered
        // pattern over 60 characters is cut.
        char text[kPatternLength + 1] = {};
        memory.pattern.copy(text, kPatternLength);
        const bool accepted = screen::edit_line_accepted(field_column, field_row, kPatternLength, text, 0);
        // Stored before it is checked, because the next pass edits this text. Esc after a refused
        // pattern therefore has to put `before` back, which drops the refused one.
        memory.pattern = text;
        if (!accepted || memory.pattern.empty()) {
            memory.pattern = before;
            break;
        }
        if (pattern.compile(memory.pattern)) {
            compiled = true;
            break;
        }
        // The error is printed in the writer's current attribute, so the box colour is set first.
        // Padding and cutting to kErrorWidth wipes a longer error from the pass before and keeps
        // the text off the border.
        screen::writer.attribute = kBoxAttribute;
        screen::screen_printf_at(field_column, static_cast<std::int16_t>(row + 3), "%-*.*s", kErrorWidth, kErrorWidth,
                                 error_line(pattern).c_str());
    }
    screen::restorescreen(region);
    screen::writer.attribute = screen::kNormalAttribute;
    return compiled;
}

void run_find(packet::OpenPacket& packet, ViewerContext& context, ViewerState& state, FindKey key) {
    text::TextPattern pattern;
    if (key == FindKey::ask) {
        if (!ask_find_pattern(context.find, pattern)) return;
    } else {
        if (context.find.pattern.empty()) return;  // nothing to repeat yet
        // No box is open for n and N, so a refusal goes to the status line.
        if (!pattern.compile(context.find.pattern)) {
            show_status(context, error_line(pattern).c_str());
            return;
        }
    }

    show_status(context, "Searching...");
    platform::console().present();  // a long find shows what it does at once

    // From the last match while its message is shown, else from the first
    // line shown: forward from the line after it, backward from the lines above.
    const bool from_match = key != FindKey::ask && state.found && state.found->message == state.current;
    // With top at 10 and no match to go on from, `/` and n start at row 11, N at row 10, offset 0.
    // After a match beginning at offset 4, n starts at 5, which passes over that match but can
    // still find one overlapping it; N is given 4.
    FindStart start{state.current, static_cast<std::size_t>(state.top), 0};
    if (from_match)
        start = {state.current, state.found->match.row,
                 key == FindKey::next ? state.found->match.begin + 1 : state.found->match.begin};
    else if (key != FindKey::previous)
        start.row += 1;

    text::TextRows shown;
    // Split at the same width the search is given, so that row numbers mean the same in both.
    text::rows_from_buffer(context.buffer, screen_columns(), shown);
    const FindOutcome outcome =
        key == FindKey::previous
            ? find_backward(packet, context.buffer, screen_columns(), context.display.control_lines, pattern, shown,
                            start, esc_waiting)
            : find_forward(packet, context.buffer, screen_columns(), context.display.control_lines, pattern, shown,
                           start, esc_waiting);

    switch (outcome.kind) {
        // state.top is left alone: show_found_text works it out from state.lines and state.visible
        // after the redraw.
        case FindOutcome::Kind::found:
            state.found = outcome.hit;
            state.show_found = true;
            state.current = outcome.hit.message;
            state.reload = true;
            state.redraw = true;
            break;
        case FindOutcome::Kind::not_found: show_status(context, "Not found!"); break;
        case FindOutcome::Kind::stopped: show_status(context, "Find stopped."); break;
        case FindOutcome::Kind::failed: show_status(context, ("Find failed: " + outcome.failure).c_str()); break;
    }
}

void show_found_text(const ViewerContext& context, ViewerState& state) {
    if (!state.show_found) return;
    // Cleared before the checks below, so that a hit that cannot be shown is not tried again at a
    // later redraw. state.found stays, since n and N go on from it.
    state.show_found = false;
    if (!state.found || state.found->message != state.current || state.visible <= 0) return;
    const text::RowMatch& match = state.found->match;
    const int row = static_cast<int>(match.row);

    // At the top, unless that would scroll past the text's last page; a row
    // below the counted lines (a last line without a line end) comes into
    // the area's last row.
    int top = 0;
    // With 100 lines and 20 visible, row 50 gives top 50, while row 95 gives top 80 and stands 15
    // rows down. Row 100, just past the counted lines, also gets 80 here; the next step makes it
    // 81.
    if (state.lines > state.visible) top = std::min(row, state.lines - state.visible);
    if (row >= top + state.visible) top = row - state.visible + 1;
    state.top = top;
    // Before the recolouring below, because placing the rows again removes the reverse video.
    place_text_rows(context.buffer, state.top, state.visible, state.area_row);
    set_more_marker(state.top, state.visible, state.lines);

    const int screen_row = state.area_row + row - top;
    if (screen_row > screen::writer.max_row()) return;
    // Each cell takes two bytes, the character and then its attribute, so only the odd bytes
    // change. The column limit keeps a match that runs past the right edge from colouring the next
    // row.
    std::uint8_t* cells = screen::writer.cells + static_cast<std::size_t>(screen_row) * screen_columns() * 2;
    for (int column = match.begin; column < std::min(match.end, screen_columns()); ++column)
        cells[column * 2 + 1] = reversed(cells[column * 2 + 1]);
}

}  // namespace viewer
