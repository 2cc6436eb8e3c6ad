// The screen writer: the program's only road to the text screen. It keeps one
// global ScreenWriter (screen/writer_state.h, which this header brings along
// for its users) and writes character/attribute cells straight into the
// console's cell array; the bytes of its texts go through the interpreter
// (screen_interpreter.h), which knows control characters, a subset of the
// ANSI control sequences and the program's own colour codes (byte 3 + code).
#pragma once

#include <cstdint>

#include "screen/writer_state.h"

namespace screen {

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

}  // namespace screen
