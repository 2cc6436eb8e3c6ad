// Drawing a framed box and the horizontal rule: the line-drawing characters
// of the screens in one place. Nothing here saves what a box covers (that is
// screen/boxes.h), so the fatal error report can draw its box too.
#pragma once

#include <cstdint>
#include <string_view>

namespace screen {

// Where a box of width x height goes: a negative column or row becomes the
// one that centres the box on the screen.
void place_box(std::int16_t& column, std::int16_t& row, std::int16_t width, std::int16_t height);

// The frame with `title` (cut to width - 6 characters) in the middle of its
// top edge, blanks inside, all in `attribute`, which the writer keeps. The
// cursor and the drawing position go to the first cell inside, the left
// margin to its column.
void draw_box(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height,
              std::uint8_t attribute, std::string_view title);

std::int16_t centre_offset(std::int16_t outer, std::int16_t inner);

// A full row of the frame's edge at the cursor.
void draw_rule();

}  // namespace screen
