#include "viewer/viewer.h"

#include <algorithm>
#include <new>
#include <string>

#include "packet/message_record.h"
#include "platform/files/files.h"
#include "platform/system/ascii_case.h"
#include "platform/terminal/console.h"
#include "screen/box_frame.h"
#include "screen/fatal_error.h"
#include "screen/keyboard.h"
#include "screen/screen_size.h"
#include "screen/screen_writer.h"
#include "screen/text_fields.h"
#include "screen/text_renderer.h"
#include "text/control_lines.h"
#include "viewer/extract.h"
#include "viewer/find_command.h"
#include "viewer/goto_message.h"
#include "viewer/header_panel.h"
#include "viewer/help_screen.h"
#include "viewer/mark_menu.h"
#include "viewer/marked_commands.h"
#include "viewer/message_lister.h"
#include "viewer/search.h"
#include "viewer/status_line.h"
#include "viewer/text_area.h"
#include "viewer/viewer_state.h"

namespace viewer {

namespace {

constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint32_t kBigStep = 10;
constexpr int kWheelLines = 3;   // one notch of the wheel scrolls as Up or Down three times

int screen_columns() { return screen::writer.max_column() + 1; }
int screen_rows() { return screen::writer.max_row() + 1; }

// The array is one byte longer than the field, so a name that fills the field still has room for
// its terminating zero.
std::string attached_name_of(const packet::MessageHeader& header) {
    char name[sizeof header.file_name + 1];
    screen::copy_field(header.file_name, name, sizeof header.file_name);
    return platform::ascii_upper(name);
}

// Leaves the packet at the record's text. Returns false when the record can no
// longer be read (the file changed since the scan); the message is then shown
// empty rather than with the fields of the one before.
bool read_current_record(packet::OpenPacket& packet, ViewerState& state) {
    const packet::IndexEntry& entry = packet.index[state.current];
    // A failed seek skips the read, and any result but 1 counts as a failure. On success
    // load_text() reads on from where this leaves the file, so nothing may move the file position
    // between the two calls.
    const bool read = packet.file.seek(entry.record_start) &&
                      packet::read_message_record(packet.file, state.header, state.address, &state.distribution) == 1;
    if (!read) {
        state.header = {};
        state.distribution.clear();
        state.address = {};
    }
    state.attached_name = attached_name_of(state.header);
    return read;
}

// The buffer's rows are as wide as the screen, which a resize may change.
void fit_buffer(ViewerContext& context) {
    // At 80 columns and 500 buffer lines this is 40000 cells. A buffer that already has the right
    // size keeps its contents, which lets a redraw without reload show the text rendered earlier.
    const std::size_t cells = static_cast<std::size_t>(screen_columns()) * static_cast<std::size_t>(context.buffer_lines);
    if (context.buffer.size() == cells) return;
    try {
        context.buffer.assign(cells, 0);
    } catch (const std::bad_alloc&) {
        screen::fatal_error("Not enough memory for screen buf", 255);
    }
}

void lay_out(ViewerContext& context, ViewerState& state);

// Reads the text (as far as the packet holds it) and lays it out once.
void load_text(packet::OpenPacket& packet, ViewerContext& context, ViewerState& state, bool record_read) {
    const std::size_t length = record_read ? state.header.text_length : 0;
    state.text = {};
    try {
        state.text.resize(length);
    } catch (const std::bad_alloc&) {
        screen::fatal_error("Not enough mem for read buf", 255);
    }
    if (length != 0) state.text.resize(packet.file.read(state.text.data(), length));
    lay_out(context, state);
}

// The text as the reader chose to see it, rendered into the buffer.
void lay_out(ViewerContext& context, ViewerState& state) {
    state.laid_out = text::text_to_lay_out(state.text, context.display.control_lines);
    fit_buffer(context);
    state.lines = screen::render_message_text(context.buffer, screen_columns(), state.laid_out);
}

// Needs `visible` and `area_row`, which draw_screen() sets, and a buffer rendered at the present
// width.
void place_text_area(const ViewerContext& context, const ViewerState& state) {
    place_text_rows(context.buffer, state.top, state.visible, state.area_row);
    set_more_marker(state.top, state.visible, state.lines);
}

void draw_screen(const packet::OpenPacket& packet, const ViewerContext& context, ViewerState& state) {
    screen::screen_putch(kFormFeed);
    const bool hidden = context.display.control_lines == text::ControlLines::hidden;
    // The note stands before the name, which may be long enough to be cut.
    show_status(context,
                ((hidden ? " Press ? for help... control lines hidden (" : " Press ? for help... (") + packet.name + ")")
                    .c_str());
    draw_header_panel(packet, context, state);
    screen::draw_rule();
    std::int16_t column = 0, row = 0;
    screen::get_cursor(column, row);
    state.area_row = row;
    state.visible = std::max(0, (screen_rows() - 1) - state.area_row);
    state.top = 0;
    place_text_area(context, state);
}

// Where in the text the first line shown begins, in the layout at the
// screen's present width.
std::size_t offset_at_top(const ViewerContext& context, const ViewerState& state) {
    const std::vector<std::size_t> starts = screen::rendered_row_starts(state.laid_out, screen_columns(), context.buffer_lines);
    for (int row = std::min(state.top, static_cast<int>(starts.size()) - 1); row >= 0; --row)
        if (starts[static_cast<std::size_t>(row)] != screen::kNoRowStart) return starts[static_cast<std::size_t>(row)];
    return 0;
}

// The row of the present layout that shows the text at `offset`, as far down
// as the text area can be scrolled.
int top_for_offset(const ViewerContext& context, const ViewerState& state, std::size_t offset) {
    const std::vector<std::size_t> starts = screen::rendered_row_starts(state.laid_out, screen_columns(), context.buffer_lines);
    int top = 0;
    for (std::size_t row = 0; row < starts.size(); ++row)
        if (starts[row] != screen::kNoRowStart && starts[row] <= offset) top = static_cast<int>(row);
    return std::min(top, std::max(0, state.lines - state.visible));
}

// The screen's new size: the text is laid out again for the new width and the
// screen drawn again, the first line shown staying at the top.
void take_resize(const ViewerContext& context, ViewerState& state) {
    // Must come before the new size is taken, because `top` counts rows of the old layout and the
    // offset is worked out at the screen's present width.
    state.keep_at_top = offset_at_top(context, state);
    state.esc_after_layout = screen::take_new_size();
    state.found.reset();   // its row and column belong to the old layout
    state.reload = true;
    state.redraw = true;
}

// Also called with the index already shown, to force the record and text to be read again and the
// whole screen redrawn.
void show_message(ViewerState& state, std::uint32_t index) {
    state.current = index;
    state.reload = true;
    state.redraw = true;
}

// Does not check `top`; callers keep it from 0 to the last useful row.
void scroll_to(const ViewerContext& context, ViewerState& state, int top) {
    state.top = top;
    place_text_area(context, state);
}

void handle_key(packet::OpenPacket& packet, ViewerContext& context, ViewerState& state, screen::KeyCode key);

// The wheel scrolls the text; a click on the status line opens the help box.
void handle_mouse(packet::OpenPacket& packet, ViewerContext& context, ViewerState& state,
                  const screen::MouseEvent& event) {
    using Action = screen::MouseEvent::Action;
    if (event.action == Action::wheel_up || event.action == Action::wheel_down) {
        const screen::KeyCode key = event.action == Action::wheel_up ? screen::key::up : screen::key::down;
        for (int i = 0; i < kWheelLines; ++i) handle_key(packet, context, state, key);
    } else if (screen::is_left_click(event) && event.row == screen_rows() - 1) {
        show_help();
    }
}

void handle_key(packet::OpenPacket& packet, ViewerContext& context, ViewerState& state, screen::KeyCode key) {
    namespace key_code = screen::key;
    const std::uint32_t last = packet.message_count() - 1;
    switch (key) {
        case key_code::enter:
        case key_code::right:
            if (state.current < last) show_message(state, state.current + 1);
            break;
        case key_code::left:
            if (state.current > 0) show_message(state, state.current - 1);
            break;
        case key_code::ctrl_right:
            show_message(state, last - state.current > kBigStep ? state.current + kBigStep : last);
            break;
        case key_code::ctrl_left:
            show_message(state, state.current > kBigStep ? state.current - kBigStep : 0);
            break;
        case key_code::home:
            if (state.current != 0) show_message(state, 0);
            break;
        case key_code::end:
            if (state.current != last) show_message(state, last);
            break;
        case key_code::down:
            if (state.top + state.visible < state.lines) scroll_to(context, state, state.top + 1);
            break;
        case key_code::up:
            if (state.top != 0) scroll_to(context, state, state.top - 1);
            break;
        case key_code::page_down:
            if (state.lines > state.visible)
                scroll_to(context, state, std::min(state.top + state.visible, state.lines - state.visible));
            break;
        case key_code::page_up:
            scroll_to(context, state, std::max(state.top - state.visible, 0));
            break;
        case key_code::del:
            if (state.marks.any()) {
                if (delete_marked(packet, state.marks)) state.redraw = true;
                break;
            }
            // The panel shows the new mark; the rendered text is reused.
            packet.index[state.current].deleted ^= 1;
            packet.changed = true;
            state.redraw = true;
            break;
        case 'G':
        case 'g':
            show_message(state, goto_message(state.current, packet.message_count()));
            break;
        case 'L':
        case 'l':
            message_lister(packet, context, state.current, &state.marks);
            show_message(state, state.current);
            break;
        case 'S':
        case 's': {
            const SearchResult result = search_messages(packet, context, state.current, key == 'S');
            if (result.kind == SearchResult::Kind::found) show_message(state, result.index);
            break;
        }
        case 'X':
        case 'x': {
            const ExtractOutcome extract =
                state.marks.any() ? extract_marked(packet, state.marks, context.networks)
                                  : extract_message(state.header, state.address, state.text, context.networks);
            if (extract.written)
                show_message(state, state.current);
            else if (!extract.failure.empty())
                show_status(context, extract.failure.c_str());   // until the next redraw
            break;
        }
        case ' ':
            // Marks or unmarks the message and goes on to the next.
            state.marks.toggle(state.current);
            if (state.current < last) show_message(state, state.current + 1);
            else state.redraw = true;
            break;
        case 'M':
        case 'm': {
            const std::string told = run_mark_menu(packet, context, state.marks);
            state.redraw = true;
            if (!told.empty()) state.status_after_redraw = told;
            break;
        }
        case 'K':
        case 'k':
            // Shown or hidden for every text from now on; this one is laid
            // out again from its first row.
            context.display.control_lines = context.display.control_lines == text::ControlLines::shown
                                                ? text::ControlLines::hidden
                                                : text::ControlLines::shown;
            state.found.reset();   // its row belongs to the old layout
            state.relayout = true;
            state.redraw = true;
            break;
        case '/': run_find(packet, context, state, FindKey::ask); break;
        case 'n': run_find(packet, context, state, FindKey::next); break;
        case 'N': run_find(packet, context, state, FindKey::previous); break;
        case '?':
            show_help();
            break;
        case key_code::ctrl_l:
            // Only the terminal is drawn again; the screen's cells stay.
            platform::console().repaint_all();
            break;
        case key_code::esc:
            state.quit = true;
            state.redraw = true;
            break;
        case key_code::resize: take_resize(context, state); break;
        default:
            break;
    }
}

// The start's match in the message laid out as the screen shows it, for
// show_found_text after the first redraw.
void show_start_match(const ViewerContext& context, ViewerState& state, const ViewerStart& start) {
    text::TextPattern pattern;
    if (!pattern.compile(start.pattern)) return;
    text::TextRows rows;
    text::rows_from_buffer(context.buffer, screen::writer.max_column() + 1, rows);
    text::PatternMatcher matcher(pattern);
    std::optional<text::RowMatch> match = matcher.first_match(rows, start.row, 0);
    if (!match) match = matcher.first_match(rows, 0, 0);
    if (!match) return;
    state.found = FindHit{state.current, *match};
    state.show_found = true;
}

}  // namespace

void view_messages(packet::OpenPacket& packet, ViewerContext& context, const ViewerStart& start) {
    if (packet.message_count() == 0) return;
    ViewerState state;
    state.current = std::min<std::uint32_t>(start.message, packet.message_count() - 1);
    bool match_to_show = !start.pattern.empty();
    if (match_to_show) context.find.pattern = start.pattern;
    state.marks = MessageMarks(packet.message_count());
    // The status line counts the marks while this packet is shown.
    struct MarksShown {
        ViewerContext& context;
        ~MarksShown() { context.marks = nullptr; }
    } marks_shown{context};
    context.marks = &state.marks;
    screen::writer.attribute = screen::kNormalAttribute;
    while (!state.quit) {
        const bool record_read = read_current_record(packet, state);
        if (state.reload)
            load_text(packet, context, state, record_read);
        else if (state.relayout)
            lay_out(context, state);
        state.relayout = false;
        if (match_to_show) {
            show_start_match(context, state, start);
            match_to_show = false;
        }
        draw_screen(packet, context, state);
        if (state.keep_at_top) {
            scroll_to(context, state, top_for_offset(context, state, *state.keep_at_top));
            state.keep_at_top.reset();
        }
        show_found_text(context, state);
        if (state.status_after_redraw) {
            show_status(context, state.status_after_redraw->c_str());
            state.status_after_redraw.reset();
        }
        state.reload = false;
        state.redraw = false;
        if (state.esc_after_layout) {
            state.esc_after_layout = false;
            handle_key(packet, context, state, screen::key::esc);
        }
        while (!state.redraw) {
            const screen::InputEvent input = screen::read_input(screen::with_resize | screen::with_mouse);
            if (input.mouse)
                handle_mouse(packet, context, state, *input.mouse);
            else
                handle_key(packet, context, state, input.key);
        }
    }
}

}  // namespace viewer
