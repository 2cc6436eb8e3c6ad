// A message's rendered text as the reader sees it, as plain text rows, for
// finding text in it: each cell's code page 437 glyph as UTF-8, the blanks at
// the end of a row left out, the blank rows after the last written one left
// out. Colour codes and escape sequences leave nothing behind but their
// effect on where the characters landed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/screen_buffer.h"

namespace text {

struct TextRows {
    std::string text;                   // every row followed by '\n' (no glyph is a newline)
    std::vector<std::uint32_t> starts;  // where each row begins in `text`, then text.size()

    std::size_t count() const { return starts.empty() ? 0 : starts.size() - 1; }
    // Row i without its '\n'.
    std::string_view row(std::size_t i) const {
        return std::string_view(text).substr(starts[i], starts[i + 1] - starts[i] - 1);
    }
    void clear() {
        text.clear();
        starts.assign(1, 0);
    }
};

// The rows of a rendered buffer (rows of `columns` cells).
void rows_from_buffer(const ScreenBuffer& buffer, int columns, TextRows& rows);

// The rows that rendering `text` into a buffer of `buffer_rows` rows of
// `columns` cells gives, worked out from the text alone, which is much
// cheaper than rendering it. Returns false when the text moves the write
// position back to an earlier row or clears rows it has left (cursor-placed
// ANSI pictures): `rows` is then unfinished and the text must be rendered.
bool project_text_rows(std::span<const std::uint8_t> text, int columns, int buffer_rows, TextRows& rows);

// The rows of `text` rendered into `buffer_rows` rows of `columns` cells:
// worked out from the text where it can be, else rendered into `scratch`
// (made that size when it is not). The find and the scripted deletion both
// match a pattern against these.
void lay_out_text_rows(std::span<const std::uint8_t> text, int columns, int buffer_rows, ScreenBuffer& scratch,
                       TextRows& rows);

}  // namespace text
