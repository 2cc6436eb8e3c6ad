// Puts the console's cell array on a terminal. It keeps a shadow of what the
// terminal shows and sends only what changed: cursor moves, colour changes
// and glyphs. A cell's byte never reaches the terminal as it is, only as its
// code page 437 glyph (UTF-8, or an ASCII stand-in without a UTF-8 locale).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/terminal_capabilities.h"

namespace platform {

// How a code page 437 byte is shown on the terminal.
std::string terminal_glyph(std::uint8_t byte, bool utf8);

class TerminalPresenter {
public:
    TerminalPresenter(TerminalCapabilities caps, int columns, int rows);

    // The terminal's present size; cells beyond it are left out.
    void set_terminal_size(int columns, int rows);

    // Forget what the terminal shows: the next render clears it and draws
    // every cell and the cursor again.
    void repaint_all();

    // The bytes that bring the terminal to `cells` (the console's layout,
    // columns x rows cells of character and attribute) and the cursor.
    std::string render(const std::uint8_t* cells, int cursor_column, int cursor_row, CursorShape shape);

    // The cursor to this place, visible or not (where the shell goes on).
    std::string park_cursor(int column, int row);

    // What hands the terminal back: default colours, the cursor visible in the
    // terminal's own shape. Sent on every way out.
    std::string restore_sequence() const;

    // For a signal that ends the program: the cursor to a fresh line under the
    // screen (column 0 of the last row, then a line break), in the default
    // colours, so that the shell goes on below the last screen rather than in
    // the middle of it.
    std::string below_screen_sequence() const;

    const TerminalCapabilities& capabilities() const { return caps_; }

private:
    std::string colour_sequence(std::uint8_t attribute) const;
    void move_to(std::string& out, int column, int row);
    void show_cursor_shape(std::string& out, CursorShape shape);

    static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;

    TerminalCapabilities caps_;
    int columns_;
    int rows_;
    int terminal_columns_;
    int terminal_rows_;
    std::vector<std::uint32_t> shadow_;  // character | attribute << 8, or kUnknown
    bool clear_pending_ = true;
    int attribute_ = -1;                 // -1: not known (after a clear: the default colours)
    int at_column_ = -1;                 // where the terminal's cursor is; -1: not known
    int at_row_ = -1;
    std::optional<CursorShape> shown_shape_;
};

}  // namespace platform
