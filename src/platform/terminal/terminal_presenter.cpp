#include "platform/terminal/terminal_presenter.h"

#include <algorithm>
#include <cstdlib>

#include "platform/terminal/cp437.h"
#include "platform/terminal/sgr.h"
#include "platform/terminal/terminfo.h"

namespace platform {

namespace {

constexpr std::uint8_t kBlink = 0x80;

// DECSCUSR shapes: blinking underline for the normal cursor and a blinking
// block for the solid one, as the PC's hardware cursor.
constexpr int kUnderlineStyle = 3;
constexpr int kBlockStyle = 1;

// Row ranges scrolled in one render at most.
constexpr int kMaxShifts = 3;
// Unchanged cells between two changes on a row are sent again when that is
// shorter than moving the cursor over them; a gap up to this wide is weighed.
constexpr int kMaxRewrite = 16;
// About what moving the cursor on costs after an erase that leaves it behind.
constexpr std::size_t kMoveOnCost = 4;

// 0x00 and 0xFF show as blanks, as the space does: the shadow holds all three
// as a space.
std::uint32_t cell_value(std::uint8_t ch, std::uint8_t attribute) {
    if (ch == 0x00 || ch == 0xFF) ch = ' ';
    return ch | static_cast<std::uint32_t>(attribute) << 8;
}
std::uint8_t glyph_of(std::uint32_t cell) { return static_cast<std::uint8_t>(cell & 0xFF); }
std::uint8_t attribute_of(std::uint32_t cell) { return static_cast<std::uint8_t>((cell >> 8) & 0xFF); }

}  // namespace

std::string terminal_glyph(std::uint8_t byte, bool utf8) {
    if (utf8) return cp437_to_utf8(byte);
    return std::string(1, cp437_to_ascii(byte));
}

TerminalPresenter::TerminalPresenter(TerminalCapabilities caps, int columns, int rows)
    : caps_(std::move(caps)),
      columns_(columns),
      rows_(rows),
      terminal_columns_(columns),
      terminal_rows_(rows),
      wanted_(static_cast<std::size_t>(columns) * rows, kUnknown) {
    glyphs_ = make_glyph_table(caps_.utf8, caps_.charset);
    shown_.cells.assign(wanted_.size(), kUnknown);
}

void TerminalPresenter::set_terminal_size(int columns, int rows) {
    terminal_columns_ = columns;
    terminal_rows_ = rows;
    shown_.region_top = shown_.region_bottom = -1;
}

void TerminalPresenter::set_screen_size(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    wanted_.assign(static_cast<std::size_t>(columns) * rows, kUnknown);
    shown_.cells.assign(wanted_.size(), kUnknown);
    repaint_all();
}

void TerminalPresenter::repaint_all() {
    clear_pending_ = true;
    std::fill(shown_.cells.begin(), shown_.cells.end(), kUnknown);
    shown_.region_top = shown_.region_bottom = -1;   // a child program may have set one
    shown_shape_.reset();
}

int TerminalPresenter::visible_columns() const { return std::min(columns_, terminal_columns_); }
int TerminalPresenter::visible_rows() const { return std::min(rows_, terminal_rows_); }

// Rows are scrolled only where the scroll region can be set and handed back
// without moving the cursor, and only when our rows span the terminal's width
// (a scroll would otherwise move and colour cells that are not ours).
bool TerminalPresenter::can_scroll() const {
    return !caps_.scroll_region.empty() && !caps_.save_cursor.empty() && !caps_.restore_cursor.empty() &&
           columns_ >= terminal_columns_ &&
           !(caps_.scroll_forward.empty() && caps_.scroll_forward_n.empty() && caps_.scroll_reverse.empty() &&
             caps_.scroll_reverse_n.empty());
}

bool TerminalPresenter::full_region(const Shown& shown) const {
    return shown.region_top == 0 && shown.region_bottom == terminal_rows_ - 1;
}

bool TerminalPresenter::erasable(std::uint32_t cell) const {
    return glyph_of(cell) == ' ' && erases_to(attribute_of(cell));
}

bool TerminalPresenter::erases_to(std::uint8_t attribute) const {
    // Erased cells take the background, never the blink (which a blank does
    // not show, but the cell would no longer be what the shadow says).
    if (attribute & kBlink) return false;
    // Without colours they take no rendition either: only a plain blank is
    // what an erase leaves, with or without bce.
    if (caps_.colour_mode == ColourMode::none) {
        const Rendition rendition = monochrome_rendition(attribute);
        return !rendition.reverse && !rendition.underline;
    }
    return caps_.back_colour_erase;
}

std::string TerminalPresenter::pen_change(int from, std::uint8_t to) const {
    return sgr_change(from, to, caps_.colour_mode);
}

void TerminalPresenter::set_pen(Shown& shown, std::uint8_t attribute, std::string& out) const {
    if (shown.pen == attribute) return;
    out += pen_change(shown.pen, attribute);
    shown.pen = attribute;
}

std::string TerminalPresenter::shortest_move(const Shown& shown, int column, int row) const {
    std::string best = caps_.move_cursor(row, column);
    auto consider = [&best](std::string move) {
        if (!move.empty() && move.size() < best.size()) best = std::move(move);
    };
    if (shown.row == row) {
        if (column == 0) consider(caps_.carriage_return);
        if (shown.column >= 0 && column > shown.column && !caps_.cursor_right.empty())
            consider(terminfo::expand(caps_.cursor_right, column - shown.column));
        if (!caps_.column_address.empty()) consider(terminfo::expand(caps_.column_address, column));
    } else if (shown.row >= 0 && row == shown.row + 1 && column == 0 && !caps_.carriage_return.empty() &&
               !caps_.cursor_down.empty()) {
        // cud1 is often a line feed: never on a row where that would scroll.
        const bool scrolls = shown.region_top < 0 || shown.row == shown.region_bottom || shown.row >= terminal_rows_ - 1;
        if (!scrolls) consider(caps_.carriage_return + caps_.cursor_down);
    }
    return best;
}

std::size_t TerminalPresenter::rewrite_cost(const Shown& shown, int row, int from, int to, int& pen) const {
    std::size_t cost = 0;
    pen = shown.pen;
    for (int column = from; column < to; ++column) {
        const std::uint32_t cell = wanted_[static_cast<std::size_t>(row) * columns_ + column];
        if (pen != attribute_of(cell)) {
            cost += pen_change(pen, attribute_of(cell)).size();
            pen = attribute_of(cell);
        }
        cost += glyphs_[glyph_of(cell)].size();
    }
    return cost;
}

void TerminalPresenter::move_to(Shown& shown, int column, int row, std::string& out,
                                std::optional<std::uint8_t> next_pen) const {
    if (shown.row == row && shown.column == column) return;
    std::string move = shortest_move(shown, column, row);
    if (shown.row == row && shown.column >= 0 && shown.column < column && column - shown.column <= kMaxRewrite) {
        // Either way the colours of what comes next must be set after.
        int pen_after = kPenUnknown;
        std::size_t rewrite = rewrite_cost(shown, row, shown.column, column, pen_after);
        std::size_t moving = move.size();
        if (next_pen) {
            if (pen_after != *next_pen) rewrite += pen_change(pen_after, *next_pen).size();
            if (shown.pen != *next_pen) moving += pen_change(shown.pen, *next_pen).size();
        }
        if (rewrite <= moving) {
            for (int c = shown.column; c < column; ++c) write_cell(shown, c, row, out);
            return;
        }
    }
    out += move;
    shown.row = row;
    shown.column = column;
}

void TerminalPresenter::write_cell(Shown& shown, int column, int row, std::string& out) const {
    const std::size_t i = static_cast<std::size_t>(row) * columns_ + column;
    const std::uint32_t cell = wanted_[i];
    set_pen(shown, attribute_of(cell), out);
    out += glyphs_[glyph_of(cell)];
    shown.cells[i] = cell;
    if (column == terminal_columns_ - 1) {
        // After the last column terminals differ on where the cursor is;
        // those with the deferred wrap keep it on the row.
        shown.column = -1;
        if (!caps_.deferred_wrap) shown.row = -1;
    } else {
        shown.column = column + 1;
    }
}

void TerminalPresenter::clear(Shown& shown, std::string& out) const {
    if (can_scroll() && !full_region(shown)) out += caps_.set_scroll_region(0, terminal_rows_ - 1);
    shown.region_top = 0;
    shown.region_bottom = terminal_rows_ - 1;
    out += caps_.exit_attributes;
    shown.pen = kPenDefault;
    std::uint32_t fill = kUnknown;
    if (caps_.back_colour_erase || caps_.colour_mode == ColourMode::none) {
        // Cleared in the colours of the commonest blank, those cells are
        // already right.
        std::array<int, 256> blanks{};
        for (int row = 0; row < visible_rows(); ++row)
            for (int column = 0; column < visible_columns(); ++column) {
                const std::uint32_t cell = wanted_[static_cast<std::size_t>(row) * columns_ + column];
                if (erasable(cell)) ++blanks[attribute_of(cell)];
            }
        const auto commonest = std::max_element(blanks.begin(), blanks.end());
        if (*commonest > 0) {
            const auto attribute = static_cast<std::uint8_t>(commonest - blanks.begin());
            set_pen(shown, attribute, out);
            fill = cell_value(' ', attribute);
        }
    }
    out += caps_.clear_screen;   // clears and homes the cursor
    shown.column = shown.row = 0;
    std::fill(shown.cells.begin(), shown.cells.end(), fill);
}

void TerminalPresenter::shift_rows(Shown& shown, const RowShift& shift, std::string& out) const {
    if (shown.region_top != shift.top || shown.region_bottom != shift.bottom) {
        out += caps_.set_scroll_region(shift.top, shift.bottom);
        shown.region_top = shift.top;
        shown.region_bottom = shift.bottom;
        shown.column = shown.row = -1;   // setting the region homes the cursor
    }
    const bool up = shift.lines > 0;
    const int lines = std::abs(shift.lines);
    const std::string& each = up ? caps_.scroll_forward : caps_.scroll_reverse;
    const std::string& counted = up ? caps_.scroll_forward_n : caps_.scroll_reverse_n;
    // Line by line the cursor must stand on the region's edge; counted, it may be anywhere.
    const int edge = up ? shift.bottom : shift.top;
    std::string by_lines;
    if (!each.empty()) {
        if (shown.row != edge) by_lines = shortest_move(shown, 0, edge);
        for (int i = 0; i < lines; ++i) by_lines += each;
    }
    const std::string by_count = counted.empty() ? std::string() : terminfo::expand(counted, lines);
    if (!by_count.empty() && (each.empty() || by_count.size() <= by_lines.size())) {
        out += by_count;
    } else {
        out += by_lines;
        if (shown.row != edge) shown.column = 0;
        shown.row = edge;
        if (up) shown.column = -1;   // a line feed may also return the carriage
    }
    // The freed rows are blank in the background in effect, where erasing uses it.
    const bool known_fill = shown.pen >= 0 && erases_to(static_cast<std::uint8_t>(shown.pen));
    apply_row_shift(shown.cells, columns_, shift,
                    known_fill ? cell_value(' ', static_cast<std::uint8_t>(shown.pen)) : kUnknown);
}

void TerminalPresenter::paint_row(Shown& shown, int row, std::string& out) const {
    const int width = visible_columns();
    const std::size_t start = static_cast<std::size_t>(row) * columns_;
    const std::uint32_t* want = wanted_.data() + start;
    const std::uint32_t* have = shown.cells.data() + start;
    const bool reaches_edge = width == terminal_columns_;
    // The bottom right cell is never written where that scrolls the screen;
    // it may still be erased.
    const int last_writable =
        caps_.last_cell_scrolls && reaches_edge && row == terminal_rows_ - 1 ? width - 2 : width - 1;
    const bool can_erase_line = !caps_.clear_to_line_end.empty() && reaches_edge;
    const bool can_erase_characters = !caps_.erase_characters.empty();

    int column = 0;
    for (;;) {
        while (column < width && want[column] == have[column]) ++column;
        if (column >= width) return;
        const std::uint32_t cell = want[column];
        if (erasable(cell)) {
            int end = column;
            int changed = 0;
            for (; end < width && want[end] == cell; ++end) changed += have[end] != cell;
            const bool reaches_unwritable = end - 1 > last_writable;
            const bool erase_line = can_erase_line && end == width && (changed > 1 || reaches_unwritable);
            std::string erase;
            if (erase_line) {
                erase = caps_.clear_to_line_end;
            } else if (can_erase_characters) {
                std::string characters = terminfo::expand(caps_.erase_characters, end - column);
                if (characters.size() + kMoveOnCost < static_cast<std::size_t>(changed) || reaches_unwritable)
                    erase = std::move(characters);
            }
            if (!erase.empty()) {
                move_to(shown, column, row, out, attribute_of(cell));
                set_pen(shown, attribute_of(cell), out);
                out += erase;   // the cursor stays where the erase began
                std::fill(shown.cells.begin() + static_cast<std::ptrdiff_t>(start + column),
                          shown.cells.begin() + static_cast<std::ptrdiff_t>(start + end), cell);
                column = end;
                continue;
            }
        }
        if (column > last_writable) return;
        move_to(shown, column, row, out, attribute_of(cell));
        write_cell(shown, column, row, out);
        ++column;
    }
}

void TerminalPresenter::paint(Shown& shown, std::string& out) const {
    for (int row = 0; row < visible_rows(); ++row) paint_row(shown, row, out);
}

std::string TerminalPresenter::render(const std::uint8_t* cells, int cursor_column, int cursor_row,
                                      CursorShape shape) {
    const int width = visible_columns();
    const int height = visible_rows();
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const std::size_t i = static_cast<std::size_t>(row) * columns_ + column;
            wanted_[i] = cell_value(cells[i * 2], cells[i * 2 + 1]);
        }

    std::string out;
    if (clear_pending_) {
        clear(shown_, out);
        clear_pending_ = false;
        paint(shown_, out);
    } else {
        // Drawn as it is, and with the rows that moved scrolled first; the
        // shorter goes out.
        Shown scrolled;
        std::string scrolled_out;
        if (can_scroll()) {
            const ShiftDirections can{
                !(caps_.scroll_forward.empty() && caps_.scroll_forward_n.empty()),
                !(caps_.scroll_reverse.empty() && caps_.scroll_reverse_n.empty()),
                1,
            };
            const CellRows wanted{wanted_.data(), columns_, width, height};
            for (int i = 0; i < kMaxShifts; ++i) {
                const Shown& from = i == 0 ? shown_ : scrolled;
                const auto shift = find_row_shift({from.cells.data(), columns_, width, height}, wanted, can);
                if (!shift) break;
                if (i == 0) scrolled = shown_;
                shift_rows(scrolled, *shift, scrolled_out);
            }
        }
        if (scrolled_out.empty()) {
            paint(shown_, out);
        } else {
            Shown plain = shown_;
            paint(plain, out);
            paint(scrolled, scrolled_out);
            if (scrolled_out.size() < out.size()) {
                out = std::move(scrolled_out);
                shown_ = std::move(scrolled);
            } else {
                shown_ = std::move(plain);
            }
        }
    }

    if (shape != CursorShape::hidden) {
        const int column = std::clamp(cursor_column, 0, std::max(width - 1, 0));
        const int row = std::clamp(cursor_row, 0, std::max(height - 1, 0));
        move_to(shown_, column, row, out);
    } else if (caps_.cursor_invisible.empty()) {
        // A terminal that cannot hide the cursor has it out of the way in
        // the bottom right cell, as curses puts it.
        move_to(shown_, std::max(width - 1, 0), std::max(height - 1, 0), out);
    }
    show_cursor_shape(out, shape);
    return out;
}

void TerminalPresenter::show_cursor_shape(std::string& out, CursorShape shape) {
    if (shown_shape_ == shape) return;
    if (shape == CursorShape::hidden) {
        out += caps_.cursor_invisible;
    } else {
        // cnorm first: on some terminals it also resets the shape.
        if (shown_shape_ == std::nullopt || shown_shape_ == CursorShape::hidden) out += caps_.cursor_normal;
        out += caps_.set_cursor_style(shape == CursorShape::solid ? kBlockStyle : kUnderlineStyle);
    }
    shown_shape_ = shape;
}

std::string TerminalPresenter::park_cursor(int column, int row) {
    std::string out;
    if (can_scroll() && !full_region(shown_)) {
        out += caps_.set_scroll_region(0, terminal_rows_ - 1);
        shown_.region_top = 0;
        shown_.region_bottom = terminal_rows_ - 1;
        shown_.column = shown_.row = -1;
    }
    const int target_column = std::clamp(column, 0, std::max(visible_columns() - 1, 0));
    const int target_row = std::clamp(row, 0, std::max(visible_rows() - 1, 0));
    if (shown_.column != target_column || shown_.row != target_row) {
        out += caps_.move_cursor(target_row, target_column);
        shown_.column = target_column;
        shown_.row = target_row;
    }
    return out;
}

std::string TerminalPresenter::below_screen_sequence() const {
    const int last_row = std::max(visible_rows() - 1, 0);
    std::string out;
    if (can_scroll()) out += caps_.set_scroll_region(0, terminal_rows_ - 1);
    return out + caps_.exit_attributes + caps_.move_cursor(last_row, 0) + "\r\n";
}

std::string TerminalPresenter::restore_sequence() const {
    std::string out;
    // Our scroll region may still be set (an exit in the middle of a screen):
    // the whole screen again, and the cursor back where it was.
    if (can_scroll())
        out += caps_.save_cursor + caps_.set_scroll_region(0, terminal_rows_ - 1) + caps_.restore_cursor;
    out += caps_.exit_attributes + caps_.cursor_normal;
    if (!caps_.cursor_style.empty())
        out += caps_.cursor_style_reset.empty() ? caps_.set_cursor_style(0) : caps_.cursor_style_reset;
    return out;
}

}  // namespace platform
