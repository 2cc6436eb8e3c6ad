// Finding where the rows of a screen moved: the text area scrolled by a line
// or a page. The presenter then lets the terminal move those rows itself
// (a scroll region) instead of sending them again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// Rows top .. bottom (inclusive) moved by `lines`: up when positive (row
// top + lines is now at top), down when negative. The rows that the move
// frees (at the bottom going up, at the top going down) must be drawn anew.
struct RowShift {
    int top = 0;
    int bottom = 0;
    int lines = 0;
};

// A screen of cells as rows: `rows` rows of `columns` cells, one row every
// `stride` cells.
struct CellRows {
    const std::uint32_t* cells;
    int stride;
    int columns;
    int rows;
};

// The shifts the terminal can make.
struct ShiftDirections {
    bool up = true;
    bool down = true;
    // An upward shift starts at this row or below it (a terminal keeps rows
    // that scroll off the top of its screen in its history).
    int lowest_up_top = 0;
};

// The shift of one row range that brings the most rows of `shown` to where
// `wanted` has them, counted in rows that then need no drawing, less the rows
// that were right and would be moved away. Nothing when no shift gains a row.
std::optional<RowShift> find_row_shift(const CellRows& shown, const CellRows& wanted, const ShiftDirections& can);

// Moves the rows of `cells` (rows of `stride` cells) as `shift` says; the
// freed rows get `fill`.
void apply_row_shift(std::vector<std::uint32_t>& cells, int stride, const RowShift& shift, std::uint32_t fill);

}  // namespace platform
