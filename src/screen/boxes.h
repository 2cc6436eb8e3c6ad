// Framed boxes drawn over saved screen regions, window scrolls and the rule.
#pragma once

#include <cstdint>
#include <memory>

namespace screen {

struct SavedRegion {
    std::int16_t column = 0;
    std::int16_t row = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::unique_ptr<std::uint8_t[]> cells;  // width x height cells, row by row
};

void savescreen(SavedRegion& region, std::int16_t column, std::int16_t row, std::int16_t width,
                std::int16_t height);
void restorescreen(SavedRegion& region);

// `title` may be cut to width - 6 characters in place; it needs room for its
// own terminator only. `region` may be null (the box is then never closed).
void open_box(std::int16_t& column, std::int16_t& row, std::int16_t width, std::int16_t height,
              std::uint8_t attribute, SavedRegion* region, char* title);

std::int16_t centre_offset(std::int16_t outer, std::int16_t inner);
void scroll_window_up(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height);
void scroll_window_down(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height);
void draw_rule();

}  // namespace screen
