// The screen writer's state, one global ScreenWriter, and what it does to the
// console's cells without the interpreter: one cell, the rest of a row, the
// line feed that scrolls, the cursor. The print routines (screen_writer.h)
// and the interpreter under them (screen_interpreter.h) both build on it.
#pragma once

#include <cstdint>

#include "screen/ansi.h"

namespace screen {

// Light grey on black: the attribute of a cleared screen, and the one each
// dialog sets again when it closes.
constexpr std::uint8_t kNormalAttribute = 0x07;

struct ScreenWriter {
    std::int16_t column = 0;           // drawing position
    std::int16_t row = 0;
    std::uint8_t attribute = kNormalAttribute;   // given to every cell written or blanked
    std::int16_t left_margin = 0;      // where CR and the line wrap return to
    std::uint8_t* cells = nullptr;     // the console's cell array
    EscapeParser escape;               // an unfinished sequence or colour code of the texts
    std::int16_t saved_column = 0;     // ESC [ s
    std::int16_t saved_row = 0;
    std::int16_t colour_codes_enabled = 1;

    // The size is the console's (platform::console()), never a copy of it:
    // the last column and row, and the bytes of one row of cells.
    std::int16_t max_column() const;
    std::int16_t max_row() const;
    std::int16_t row_bytes() const;
};

extern ScreenWriter writer;

std::int16_t screen_init();
// Takes the console's cell array again after a resize was taken up
// (screen/screen_size.h); positions are kept on the screen.
void screen_size_changed();
// One cell in the current attribute; a position off the screen writes nothing.
void put_cell(std::int16_t column, std::int16_t row, std::uint8_t character);
void get_cursor(std::int16_t& column, std::int16_t& row);
void set_cursor(std::int16_t column, std::int16_t row);
void set_colour_code(std::int16_t index);
void line_feed();
void scroll_screen(std::int16_t n);
void clear_to_eol(std::int16_t row, std::int16_t column);

}  // namespace screen
