// A small menu of fixed texts, moved over as the list chooser moves.
#pragma once

#include <cstdint>
#include <span>

namespace viewer {

// Shows `texts` one per row from (column, row), `rows` rows and `width`
// columns, the chosen item in `highlight`, and returns the index picked with
// Enter, or -1 after Esc. A start index outside the texts starts on the first.
int menu_choose(std::span<const char* const> texts, int rows, std::int16_t column, std::int16_t row,
                std::int16_t width, std::uint8_t normal, std::uint8_t highlight, int start);

}  // namespace viewer
