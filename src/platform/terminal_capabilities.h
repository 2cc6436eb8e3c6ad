// What the presenter needs to know about the terminal: the control strings it
// sends, the number of colours, how the last cell behaves, and whether glyphs
// go out as UTF-8. Filled from terminfo for the real terminal; tests build
// one by hand.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct TerminalCapabilities {
    std::string clear_screen;        // clear
    std::string cursor_address;      // cup, a terminfo parameter string (row, column)
    std::string exit_attributes;     // sgr0
    std::string cursor_invisible;    // civis
    std::string cursor_normal;       // cnorm
    std::string cursor_style;        // Ss (DECSCUSR), a parameter string; empty when absent
    std::string cursor_style_reset;  // Se; empty when absent
    int colours = 8;
    // Auto margins without the deferred wrap: writing the bottom right cell
    // would scroll the screen, so that cell is never written.
    bool last_cell_scrolls = false;
    bool utf8 = true;
    // Key strings (kcuu1, khome, kf1, ...) with the PC keyboard bytes they stand for.
    std::vector<std::pair<std::string, std::string>> key_sequences;

    // The cursor to (row, column), 0-based.
    std::string move_cursor(int row, int column) const;
    // DECSCUSR with a shape number; empty when the terminal has no Ss.
    std::string set_cursor_style(int style) const;

    // From the terminfo entry loaded by setupterm.
    static TerminalCapabilities from_terminfo(bool utf8);
    // A fixed xterm-like set, for tests.
    static TerminalCapabilities xterm_like(int colours, bool utf8);
};

}  // namespace platform
