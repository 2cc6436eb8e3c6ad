// The writer's state and its direct work on the console's cells.
#include "screen/writer_state.h"

#include <algorithm>
#include <cstring>

#include "platform/terminal/console.h"

namespace screen {

ScreenWriter writer;

namespace {

bool on_screen(int column, int row) {
    return writer.cells != nullptr && column >= 0 && column <= writer.max_column() && row >= 0 &&
           row <= writer.max_row();
}

}  // namespace

// Asks the console on each call, so after a resize the bounds used by put_cell and line_feed
// change at once, while the cells pointer stays the old one until screen_size_changed.
std::int16_t ScreenWriter::max_column() const {
    return static_cast<std::int16_t>(platform::console().columns() - 1);
}

std::int16_t ScreenWriter::max_row() const { return static_cast<std::int16_t>(platform::console().rows() - 1); }

std::int16_t ScreenWriter::row_bytes() const { return static_cast<std::int16_t>(platform::console().columns() * 2); }

// Column, row, left margin and colour_codes_enabled keep their values here.
std::int16_t screen_init() {
    writer.cells = platform::console().cells();
    writer.escape = EscapeParser{};
    writer.saved_column = 0;
    writer.saved_row = 0;
    writer.attribute = kNormalAttribute;
    return 0;
}

void screen_size_changed() {
    platform::Console& console = platform::console();
    writer.cells = console.cells();
    writer.column = std::min(writer.column, writer.max_column());
    writer.row = std::min(writer.row, writer.max_row());
    writer.left_margin = std::min(writer.left_margin, writer.max_column());
    // The console's cursor is limited apart from the drawing position, since the two can differ:
    // line_feed moves only writer.row.
    int column = 0, row = 0;
    console.get_cursor_position(column, row);
    console.set_cursor_position(std::min(column, static_cast<int>(writer.max_column())),
                                std::min(row, static_cast<int>(writer.max_row())));
}

void put_cell(std::int16_t column, std::int16_t row, std::uint8_t character) {
    // Callers may pass positions off the screen; those cells are simply not
    // written, so nothing lands outside the cell array.
    if (!on_screen(column, row)) return;
    // Two bytes a cell, character then attribute: with 80 columns, column 5 of row 2 is at 2 * 160
    // + 10 = 330.
    std::uint8_t* cell = writer.cells + row * writer.row_bytes() + column * 2;
    cell[0] = character;
    cell[1] = writer.attribute;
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

// The column stays, so a caller wanting a new line's start must set it. With 25 rows, a feed on
// row 24 scrolls by one and stays on 24.
void line_feed() {
    if (writer.row + 1 > writer.max_row()) {
        scroll_screen(1);
        writer.row = writer.max_row();
    } else {
        ++writer.row;
    }
}

void scroll_screen(std::int16_t n) {
    if (writer.cells == nullptr || n <= 0) return;
    const int rows = writer.max_row() + 1;
    const int row_bytes = writer.row_bytes();
    // Without this limit the byte count below would go negative. At n == rows nothing is moved and
    // every row is blanked.
    if (n > rows) n = static_cast<std::int16_t>(rows);
    // Source and destination overlap whenever n is less than half the rows, hence memmove.
    std::memmove(writer.cells, writer.cells + n * row_bytes, static_cast<std::size_t>(rows - n) * row_bytes);
    for (int r = rows - n; r < rows; ++r) clear_to_eol(static_cast<std::int16_t>(r), 0);
}

// Blanks take the current attribute, not kNormalAttribute. A column past the last writes nothing,
// and put_cell turns down a row off the screen.
void clear_to_eol(std::int16_t row, std::int16_t column) {
    if (column < 0) column = 0;
    const int last = writer.max_column();
    for (int c = column; c <= last; ++c) put_cell(static_cast<std::int16_t>(c), row, ' ');
}

}  // namespace screen
