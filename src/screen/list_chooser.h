// Modal scrolling lists over rows drawn by the caller's callback.
#pragma once

#include <cstdint>
#include <functional>

namespace screen {

// (column, row, width, index, attribute): draw item `index` on that row.
using DrawRow = std::function<void(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::uint8_t)>;
// The wide form's callback also takes the current horizontal shift; index -1 is the header row.
using DrawWideRow =
    std::function<void(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::uint8_t, std::int16_t)>;
// (index, action): the only action sent is 1, for the Delete key.
using ActOnItem = std::function<void(std::int16_t, std::int16_t)>;

std::int16_t choose_from_list(std::int16_t count, std::int16_t column, std::int16_t row, std::int16_t width,
                              std::int16_t rows, std::uint8_t normal_attr, std::uint8_t bar_attr,
                              std::int16_t initial, const DrawRow& draw_row);

std::int16_t choose_from_wide_list(std::int16_t count, std::int16_t column, std::int16_t row,
                                   std::int16_t width, std::int16_t rows, std::uint8_t normal_attr,
                                   std::uint8_t bar_attr, std::int16_t initial, std::int16_t initial_shift,
                                   std::int16_t max_shift, const DrawWideRow& draw_row,
                                   const ActOnItem& act_on_item);

}  // namespace screen
