// What the presenter needs to know about the terminal: the control strings it
// sends, the number of colours, how the last cell behaves, and whether glyphs
// go out as UTF-8. Filled from terminfo for the real terminal; tests build
// one by hand.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/sgr.h"

namespace platform {

struct TerminalCapabilities {
    std::string clear_screen;        // clear
    std::string cursor_address;      // cup, a terminfo parameter string (row, column)
    std::string exit_attributes;     // sgr0
    std::string cursor_invisible;    // civis
    std::string cursor_normal;       // cnorm
    std::string cursor_style;        // Ss (DECSCUSR), a parameter string; empty when absent
    std::string cursor_style_reset;  // Se; empty when absent

    // For sending fewer bytes; each empty when the terminal lacks it.
    std::string clear_to_line_end;   // el
    std::string erase_characters;    // ech, a parameter string (count)
    std::string carriage_return;     // cr
    std::string cursor_down;         // cud1 (often a line feed, which scrolls on the bottom margin)
    std::string cursor_right;        // cuf, a parameter string (count)
    std::string column_address;      // hpa, a parameter string (column)
    std::string scroll_region;       // csr, a parameter string (top, bottom)
    std::string scroll_forward;      // ind, on the region's bottom row
    std::string scroll_forward_n;    // indn, a parameter string (lines)
    std::string scroll_reverse;      // ri, on the region's top row
    std::string scroll_reverse_n;    // rin, a parameter string (lines)
    std::string save_cursor;         // sc
    std::string restore_cursor;      // rc

    // Mouse reporting (button events with SGR coordinates) on and off; both
    // empty when the terminal cannot report a mouse, or the mouse is left
    // to it.
    std::string mouse_on;
    std::string mouse_off;

    int colours = 8;
    // How attributes are sent: the terminal's colours, the VGA palette as
    // direct colour, or renditions without colours (see colour_choice.h).
    ColourMode colour_mode = ColourMode::ansi8;
    // Erasing fills in the current background colour (bce); without it an
    // erased cell takes the terminal's default colours.
    bool back_colour_erase = false;
    // After a glyph in the last column the cursor stays on that row until the
    // next glyph (xenl), so a carriage return goes back to the row's start.
    bool deferred_wrap = false;
    // Auto margins without the deferred wrap: writing the bottom right cell
    // would scroll the screen, so that cell is never written.
    bool last_cell_scrolls = false;
    bool utf8 = true;
    // Without UTF-8, the locale's character set for the glyphs (empty: ASCII).
    std::string charset;
    // Key strings (kcuu1, khome, kf1, ...) with the PC keyboard bytes they stand for.
    std::vector<std::pair<std::string, std::string>> key_sequences;

    // The cursor to (row, column), 0-based.
    std::string move_cursor(int row, int column) const;
    // The scroll region to rows top .. bottom (0-based, inclusive).
    std::string set_scroll_region(int top, int bottom) const;
    // DECSCUSR with a shape number; empty when the terminal has no Ss.
    std::string set_cursor_style(int style) const;

    // Whether a terminal reports the mouse: terminfo names its report (kmous),
    // or its type (TERM) is of a family that has one.
    static bool reports_mouse(const std::string& kmous, const char* term);
    void set_mouse_reporting(bool on);

    // From the terminfo entry loaded by setupterm, the colours as the
    // environment chooses them with it.
    static TerminalCapabilities from_terminfo(bool utf8);
    // A fixed xterm-like set, for tests.
    static TerminalCapabilities xterm_like(int colours, bool utf8);
};

}  // namespace platform
