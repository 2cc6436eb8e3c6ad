// The print routines: the program's texts through the interpreter
// (screen_interpreter.cpp) onto the writer's cells (writer_state.cpp).
#include "screen/screen_writer.h"

#include <cstdarg>
#include <cstdio>

#include "platform/terminal/console.h"
#include "screen/screen_interpreter.h"

namespace screen {

namespace {

// One call writes at most 255 characters.
constexpr std::size_t kFormatBufferSize = 256;

void put_text(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) screen_putc(static_cast<std::uint8_t>(*p));
}

void drawing_position_from_cursor() {
    get_cursor(writer.column, writer.row);
}

void cursor_to_drawing_position() {
    platform::console().set_cursor_position(writer.column, writer.row);
}

}  // namespace

void screen_puts(const char* text) {
    drawing_position_from_cursor();
    put_text(text);
    cursor_to_drawing_position();
}

void screen_puts_at(std::int16_t column, std::int16_t row, const char* text) {
    writer.column = column;
    writer.row = row;
    put_text(text);
}

void screen_printf(const char* format, ...) {
    char text[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    screen_puts(text);
}

void screen_printf_at(std::int16_t column, std::int16_t row, const char* format, ...) {
    char text[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    screen_puts_at(column, row, text);
}

void screen_printf_eol(std::int16_t column, std::int16_t row, const char* format, ...) {
    char text[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    screen_puts_at(column, row, text);
    clear_to_eol(writer.row, writer.column);
}

void screen_putch(std::uint8_t byte) {
    drawing_position_from_cursor();
    screen_putc(byte);
    cursor_to_drawing_position();
}

}  // namespace screen
