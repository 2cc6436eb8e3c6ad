// The writer's state and the print routines around the interpreter
// (screen_interpreter.cpp).
#include "screen/screen_writer.h"

#include <algorithm>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/terminal/console.h"
#include "screen/screen_interpreter.h"

namespace screen {

ScreenWriter writer;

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

bool on_screen(int column, int row) {
    return writer.cells != nullptr && column >= 0 && column <= writer.max_column && row >= 0 &&
           row <= writer.max_row;
}

}  // namespace

std::int16_t screen_init() {
    platform::Console& console = platform::console();
    writer.cells = console.cells();
    writer.max_column = static_cast<std::int16_t>(console.columns() - 1);
    writer.max_row = static_cast<std::int16_t>(console.rows() - 1);
    writer.row_bytes = static_cast<std::int16_t>((writer.max_column + 1) * 2);
    writer.escape = EscapeParser{};
    writer.saved_column = 0;
    writer.saved_row = 0;
    writer.attribute = kNormalAttribute;
    return 0;
}

void screen_size_changed() {
    platform::Console& console = platform::console();
    writer.cells = console.cells();
    writer.max_column = static_cast<std::int16_t>(console.columns() - 1);
    writer.max_row = static_cast<std::int16_t>(console.rows() - 1);
    writer.row_bytes = static_cast<std::int16_t>((writer.max_column + 1) * 2);
    writer.column = std::min(writer.column, writer.max_column);
    writer.row = std::min(writer.row, writer.max_row);
    writer.left_margin = std::min(writer.left_margin, writer.max_column);
    int column = 0, row = 0;
    console.get_cursor_position(column, row);
    console.set_cursor_position(std::min(column, static_cast<int>(writer.max_column)),
                                std::min(row, static_cast<int>(writer.max_row)));
}

void put_cell(std::int16_t column, std::int16_t row, std::uint8_t character) {
    // Callers may pass positions off the screen; those cells are simply not
    // written, so nothing lands outside the cell array.
    if (!on_screen(column, row)) return;
    std::uint8_t* cell = writer.cells + row * writer.row_bytes + column * 2;
    cell[0] = character;
    cell[1] = writer.attribute;
}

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

void get_cursor(std::int16_t& column, std::int16_t& row) {
    int c = 0, r = 0;
    platform::console().get_cursor_position(c, r);
    column = static_cast<std::int16_t>(c);
    row = static_cast<std::int16_t>(r);
}

void set_cursor(std::int16_t column, std::int16_t row) {
    platform::console().set_cursor_position(column, row);
    writer.column = column;
    writer.row = row;
}

void set_colour_code(std::int16_t index) {
    writer.attribute = select_colour_code(writer.attribute, index);
}

void line_feed() {
    if (writer.row + 1 > writer.max_row) {
        scroll_screen(1);
        writer.row = writer.max_row;
    } else {
        ++writer.row;
    }
}

void scroll_screen(std::int16_t n) {
    if (writer.cells == nullptr || n <= 0) return;
    const int rows = writer.max_row + 1;
    if (n > rows) n = static_cast<std::int16_t>(rows);
    std::memmove(writer.cells, writer.cells + n * writer.row_bytes,
                 static_cast<std::size_t>(rows - n) * writer.row_bytes);
    for (int r = rows - n; r < rows; ++r) clear_to_eol(static_cast<std::int16_t>(r), 0);
}

void clear_to_eol(std::int16_t row, std::int16_t column) {
    if (column < 0) column = 0;
    for (int c = column; c <= writer.max_column; ++c) put_cell(static_cast<std::int16_t>(c), row, ' ');
}

}  // namespace screen
