// The print routines: the program's texts through the interpreter
// (screen_interpreter.cpp) onto the writer's cells (writer_state.cpp).
#include "screen/screen_writer.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "platform/terminal/console.h"
#include "screen/screen_interpreter.h"

namespace screen {

namespace {

// One call writes at most 255 characters.
constexpr std::size_t kFormatBufferSize = 256;
using FormattedText = std::array<char, kFormatBufferSize>;

// The text of the print routines' format and arguments, cut to fit.
FormattedText formatted(const char* format, std::va_list args) {
    FormattedText text;
    // Always ends the text with a NUL inside the buffer, which leaves 255 characters at most.
    std::vsnprintf(text.data(), text.size(), format, args);
    return text;
}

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

// Starts at the visible cursor and leaves it behind the text, whereas screen_puts_at moves only
// the drawing position.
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
    std::va_list args;
    va_start(args, format);
    const FormattedText text = formatted(format, args);
    va_end(args);
    // The finished text goes on as plain text, so a percent sign that came from an argument is not
    // read as a format again.
    screen_puts(text.data());
}

void screen_printf_at(std::int16_t column, std::int16_t row, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const FormattedText text = formatted(format, args);
    va_end(args);
    screen_puts_at(column, row, text.data());
}

void screen_printf_eol(std::int16_t column, std::int16_t row, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const FormattedText text = formatted(format, args);
    va_end(args);
    screen_puts_at(column, row, text.data());
    // Clears from where the text ended, which is a lower row if the text wrapped or held a line
    // feed.
    clear_to_eol(writer.row, writer.column);
}

// The position is read from the visible cursor for each byte, so a cursor moved between two calls
// moves the output with it.
void screen_putch(std::uint8_t byte) {
    drawing_position_from_cursor();
    screen_putc(byte);
    cursor_to_drawing_position();
}

}  // namespace screen
