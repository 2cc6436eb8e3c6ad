// The line editor: one line of text edited in a fixed-width field.
#pragma once

#include <cstdint>

namespace screen {

// Edits `text` (room for field length + 1 bytes) in the field at (column, row);
// -1 takes the visible cursor's column or row. Returns `text`.
char* edit_line(std::int16_t column, std::int16_t row, std::uint16_t length, char* text, std::int16_t upper);
// The same; true when Enter ended the edit, false for Esc (`text` then holds
// what it held before).
bool edit_line_accepted(std::int16_t column, std::int16_t row, std::uint16_t length, char* text, std::int16_t upper);

}  // namespace screen
