// The screen writer: the program's only road to the text screen. It keeps one
// global ScreenWriter and writes character/attribute cells straight into the
// console's cell array; the bytes of its texts go through the interpreter
// (screen_interpreter.h), which knows control characters, a subset of the
// ANSI control sequences and the program's own colour codes (byte 3 + code).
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
    std::int16_t max_column = 79;
    std::int16_t max_row = 24;
    std::int16_t row_bytes = 160;
    std::uint8_t* cells = nullptr;     // the console's cell array
    EscapeParser escape;               // an unfinished sequence or colour code of the texts
    std::int16_t saved_column = 0;     // ESC [ s
    std::int16_t saved_row = 0;
    std::int16_t colour_codes_enabled = 1;
};

extern ScreenWriter writer;

std::int16_t screen_init();
// Takes the console's cell array and size again after a resize was taken up
// (screen/screen_size.h); positions are kept on the screen.
void screen_size_changed();
void screen_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void screen_printf_at(std::int16_t column, std::int16_t row, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void screen_printf_eol(std::int16_t column, std::int16_t row, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void screen_putch(std::uint8_t byte);
// As screen_printf and screen_printf_at for a ready text, without a format
// and without the 255-character limit.
void screen_puts(const char* text);
void screen_puts_at(std::int16_t column, std::int16_t row, const char* text);
// One cell in the current attribute; a position off the screen writes nothing.
void put_cell(std::int16_t column, std::int16_t row, std::uint8_t character);
void get_cursor(std::int16_t& column, std::int16_t& row);
void set_cursor(std::int16_t column, std::int16_t row);
void set_colour_code(std::int16_t index);
void line_feed();
void scroll_screen(std::int16_t n);
void clear_to_eol(std::int16_t row, std::int16_t column);

}  // namespace screen
