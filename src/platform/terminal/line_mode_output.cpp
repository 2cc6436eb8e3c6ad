/*
 * Turns the rows down to the cursor into terminal text, then scrolls the page and keeps the
 * printed width in the shell column, from which the next call resumes row 0.
 */
#include "platform/terminal/line_mode_output.h"

#include <algorithm>
#include <cstring>


namespace platform {

namespace {

int trimmed_length(const std::uint8_t* row, int columns) {
    int n = columns;
    while (n > 0 && (row[(n - 1) * 2] == ' ' || row[(n - 1) * 2] == 0 || row[(n - 1) * 2] == 0xFF)) --n;
    return n;
}

}  // namespace

std::string take_line_mode_text(LineModePage page, const GlyphTable& glyphs) {
    const std::size_t row_bytes = static_cast<std::size_t>(page.columns) * 2;
    const int last = std::clamp(page.cursor_row, 0, page.rows - 1);
    std::string out;
    int end = 0;
    for (int r = 0; r <= last; ++r) {
        const std::uint8_t* row = page.cells + r * row_bytes;
        const int start = r == 0 ? page.shell_column : 0;
        end = trimmed_length(row, page.columns);
        // Blanks before the cursor count on its row: a prompt "Name: " with the cursor at column 6
        // gives end 6, not 5.
        if (r == last) end = std::max(end, std::min(page.cursor_column, page.columns));
        for (int c = start; c < end; ++c) out += glyphs[row[c * 2]];
        if (r < last) out += "\r\n";
    }
    // Without a scroll the width never shrinks, so a cursor moved left does not get text printed
    // twice.
    page.shell_column = last == 0 ? std::max(page.shell_column, end) : end;

    // The cursor's row moves to the top; the rows below it follow, the freed
    // rows at the bottom become blanks.
    if (last > 0) {
        std::memmove(page.cells, page.cells + last * row_bytes, (page.rows - last) * row_bytes);
        for (std::size_t i = (page.rows - last) * row_bytes; i < page.rows * row_bytes; i += 2) {
            page.cells[i] = ' ';
            page.cells[i + 1] = 0x07;
        }
    }
    page.cursor_row = 0;
    return out;
}

}  // namespace platform
