// Puts the console's cell array on a terminal. It keeps a shadow of what the
// terminal shows and sends only what changed, in few bytes: rows that moved
// are scrolled by the terminal (a scroll region), blank runs are erased, the
// cursor takes the shortest move, and colours change by the smallest SGR from
// the colours in effect. A cell's byte never reaches the terminal as it is,
// only as its code page 437 glyph (UTF-8, or through the locale's character
// set, see glyph_table.h). Where the terminal cannot hide the cursor, a
// hidden cursor waits in the bottom right cell.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/glyph_table.h"
#include "platform/terminal/row_shift.h"
#include "platform/terminal/sgr.h"
#include "platform/terminal/terminal_capabilities.h"

namespace platform {

// How a code page 437 byte is shown as UTF-8 or, without, in plain ASCII.
std::string terminal_glyph(std::uint8_t byte, bool utf8);

class TerminalPresenter {
public:
    TerminalPresenter(TerminalCapabilities caps, int columns, int rows);

    // The terminal's present size; cells beyond it are left out.
    void set_terminal_size(int columns, int rows);

    // The cell array's new size, once the screens took up a resize; the next
    // render draws everything again.
    void set_screen_size(int columns, int rows);

    // Forget what the terminal shows: the next render clears it and draws
    // every cell and the cursor again.
    void repaint_all();

    // The bytes that bring the terminal to `cells` (the console's layout,
    // columns x rows cells of character and attribute) and the cursor.
    std::string render(const std::uint8_t* cells, int cursor_column, int cursor_row, CursorShape shape);

    // The cursor to this place, visible or not (where the shell goes on).
    // The whole screen is the scroll region again.
    std::string park_cursor(int column, int row);

    // What hands the terminal back: the whole screen as the scroll region
    // (the cursor staying where it is), default colours, the cursor visible in
    // the terminal's own shape. Sent on every way out.
    std::string restore_sequence() const;

    // For a signal that ends the program: the cursor to a fresh line under the
    // screen (column 0 of the last row, then a line break), in the default
    // colours, so that the shell goes on below the last screen rather than in
    // the middle of it.
    std::string below_screen_sequence() const;

    const TerminalCapabilities& capabilities() const { return caps_; }
    // What each byte is sent as.
    const GlyphTable& glyphs() const { return glyphs_; }

private:
    static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;

    // What the terminal shows, as far as it is known.
    struct Shown {
        std::vector<std::uint32_t> cells;  // glyph | attribute << 8, or kUnknown
        int pen = kPenUnknown;             // the colours in effect: an attribute, kPenUnknown or kPenDefault (sgr.h)
        int column = -1;                   // the cursor; -1: not known
        int row = -1;
        int region_top = -1;               // the scroll region; -1: not known
        int region_bottom = -1;
    };

    int visible_columns() const;
    int visible_rows() const;
    bool can_scroll() const;
    bool full_region(const Shown& shown) const;

    void clear(Shown& shown, std::string& out) const;
    void shift_rows(Shown& shown, const RowShift& shift, std::string& out) const;
    void paint(Shown& shown, std::string& out) const;
    void paint_row(Shown& shown, int row, std::string& out) const;

    void set_pen(Shown& shown, std::uint8_t attribute, std::string& out) const;
    std::string pen_change(int from, std::uint8_t to) const;
    std::string shortest_move(const Shown& shown, int column, int row) const;
    // Moves the cursor, or sends the cells on the way again when that is
    // shorter; `next_pen` is the attribute of what is written there next.
    void move_to(Shown& shown, int column, int row, std::string& out,
                 std::optional<std::uint8_t> next_pen = std::nullopt) const;
    void write_cell(Shown& shown, int column, int row, std::string& out) const;
    // Bytes that send cells from .. to - 1 of a row again; `pen` becomes the
    // colours in effect after them.
    std::size_t rewrite_cost(const Shown& shown, int row, int from, int to, int& pen) const;
    bool erasable(std::uint32_t cell) const;
    // Whether an erase in this attribute's colours leaves blanks that show it.
    bool erases_to(std::uint8_t attribute) const;

    void show_cursor_shape(std::string& out, CursorShape shape);

    TerminalCapabilities caps_;
    int columns_;
    int rows_;
    int terminal_columns_;
    int terminal_rows_;
    GlyphTable glyphs_;
    std::vector<std::uint32_t> wanted_;  // the cells to show, as the shadow holds them
    Shown shown_;
    bool clear_pending_ = true;
    std::optional<CursorShape> shown_shape_;
};

}  // namespace platform
