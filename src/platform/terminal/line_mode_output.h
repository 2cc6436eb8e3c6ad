// Line mode: before the program takes over the whole screen, what the screen
// writer puts in the cell array is shown as plain text at the shell's cursor,
// like any command-line program's output.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/glyph_table.h"

namespace platform {

struct LineModePage {
    std::uint8_t* cells;    // the console's cell array, columns x rows cells
    int columns;
    int rows;
    int& cursor_column;     // the console's cursor
    int& cursor_row;
    int& shell_column;      // how much of row 0 is already on the terminal
};

// Takes the text of the rows up to the cursor's row: each finished row as a
// line with its trailing blanks cut, the cursor's row as far as it goes. The
// rows taken leave the page, so that the cursor's row becomes row 0 (the line
// the terminal's cursor is on) and nothing is printed twice. Each byte goes
// out as its entry in `glyphs`.
std::string take_line_mode_text(LineModePage page, const GlyphTable& glyphs);

}  // namespace platform
