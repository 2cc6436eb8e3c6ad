/*
 * Turns the cell array into terminal bytes by comparing each visible cell with a shadow of what
 * was last sent. Cursor position, attribute and cursor shape are tracked as well, so that moves
 * and colour changes already in effect are left out. Nothing is written here: the strings go back
 * to the caller, and the tracked state holds only if they reach the terminal complete and in
 * order. repaint_all drops that state, and the next render then starts with a clear.
 */
#include "platform/terminal_presenter.h"

#include <algorithm>

#include "platform/ansi_colour_map.h"
#include "platform/cp437.h"

namespace platform {

namespace {

// DECSCUSR shapes: blinking underline for the normal cursor and a blinking
// block for the solid one, as the PC's hardware cursor.
constexpr int kUnderlineStyle = 3;
constexpr int kBlockStyle = 1;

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
      shadow_(static_cast<std::size_t>(columns) * rows, kUnknown) {}

void TerminalPresenter::set_terminal_size(int columns, int rows) {
    terminal_columns_ = columns;
    terminal_rows_ = rows;
}

// The attribute and cursor position are not reset here but in render, together with the clear that
// makes them unknown.
void TerminalPresenter::repaint_all() {
    clear_pending_ = true;
    std::fill(shadow_.begin(), shadow_.end(), kUnknown);
    shown_shape_.reset();
}

std::string TerminalPresenter::colour_sequence(std::uint8_t attribute) const {
    const int fg = ansi_colour_of_display(attribute & 7);
    const int bg = ansi_colour_of_display((attribute >> 4) & 7);
    const bool bright = attribute & 0x08;
    // The leading 0 resets everything, so each sequence is complete and no brightness or blink is
    // left over from the cell before.
    std::string s = "\x1b[0;";
    // A bright foreground that maps to ANSI colour 1 becomes 91 with 16 colours or more, else 31
    // followed by ;1.
    if (bright && caps_.colours >= 16) {
        s += std::to_string(90 + fg);
    } else {
        s += std::to_string(30 + fg);
        if (bright) s += ";1";
    }
    s += ";" + std::to_string(40 + bg);
    // Bit 7 is blink, which is why the background above is taken from three bits only.
    if (attribute & 0x80) s += ";5";
    s += "m";
    return s;
}

void TerminalPresenter::move_to(std::string& out, int column, int row) {
    // An unknown position is -1, which matches no cell, so the move is then sent.
    if (column == at_column_ && row == at_row_) return;
    out += caps_.move_cursor(row, column);
    at_column_ = column;
    at_row_ = row;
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

std::string TerminalPresenter::render(const std::uint8_t* cells, int cursor_column, int cursor_row,
                                      CursorShape shape) {
    std::string out;
    if (clear_pending_) {
        out += caps_.exit_attributes;  // so the clear uses the default colours
        out += caps_.clear_screen;
        // The default colours need not match any attribute, so the first cell drawn sends its own.
        attribute_ = -1;
        at_column_ = at_row_ = -1;
        clear_pending_ = false;
    }
    const int visible_columns = std::min(columns_, terminal_columns_);
    const int visible_rows = std::min(rows_, terminal_rows_);
    for (int row = 0; row < visible_rows; ++row) {
        for (int column = 0; column < visible_columns; ++column) {
            // The stride is the array's full width, even when the terminal shows fewer columns.
            // With 80 columns, row 1 column 2 is cell 82, at bytes 164 and 165.
            const std::size_t i = static_cast<std::size_t>(row) * columns_ + column;
            const std::uint8_t ch = cells[i * 2];
            const std::uint8_t attr = cells[i * 2 + 1];
            const std::uint32_t cell = ch | static_cast<std::uint32_t>(attr) << 8;
            if (shadow_[i] == cell) continue;
            const bool last_column = column == terminal_columns_ - 1;
            // Skipped before the shadow is updated, so the shadow never claims that this cell was
            // drawn.
            if (caps_.last_cell_scrolls && last_column && row == terminal_rows_ - 1) continue;
            move_to(out, column, row);
            if (attr != attribute_) {
                out += colour_sequence(attr);
                attribute_ = attr;
            }
            out += terminal_glyph(ch, caps_.utf8);
            shadow_[i] = cell;
            // After the last column terminals differ on where the cursor is.
            if (last_column)
                at_column_ = at_row_ = -1;
            else
                ++at_column_;
        }
    }
    if (shape != CursorShape::hidden) {
        // The inner max keeps the upper bound at 0 or more when nothing is visible, since
        // std::clamp needs its bounds in order.
        const int column = std::clamp(cursor_column, 0, std::max(visible_columns - 1, 0));
        const int row = std::clamp(cursor_row, 0, std::max(visible_rows - 1, 0));
        move_to(out, column, row);
    }
    // Comes after the move, so a cursor that was hidden appears at its new place.
    show_cursor_shape(out, shape);
    return out;
}

std::string TerminalPresenter::park_cursor(int column, int row) {
    std::string out;
    move_to(out, std::clamp(column, 0, std::max(std::min(columns_, terminal_columns_) - 1, 0)),
            std::clamp(row, 0, std::max(std::min(rows_, terminal_rows_) - 1, 0)));
    return out;
}

std::string TerminalPresenter::below_screen_sequence() const {
    // With 25 visible rows this is row 24; the line feed after it scrolls the terminal if that is
    // also its bottom line.
    const int last_row = std::max(std::min(rows_, terminal_rows_) - 1, 0);
    return caps_.exit_attributes + caps_.move_cursor(last_row, 0) + "\r\n";
}

std::string TerminalPresenter::restore_sequence() const {
    std::string out = caps_.exit_attributes + caps_.cursor_normal;
    // Without Ss no shape was ever sent, so there is none to undo. Without Se, DECSCUSR 0 asks for
    // the terminal's default shape.
    if (!caps_.cursor_style.empty())
        out += caps_.cursor_style_reset.empty() ? caps_.set_cursor_style(0) : caps_.cursor_style_reset;
    return out;
}

}  // namespace platform
