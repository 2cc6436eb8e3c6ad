// Modal scrolling lists over rows drawn by the caller's callback.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "screen/keyboard.h"

namespace screen {

// (column, row, width, index, attribute): draw item `index` on that row.
using DrawRow = std::function<void(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::uint8_t)>;
// The wide form's callback also takes the current horizontal shift; index -1 is the header row.
using DrawWideRow =
    std::function<void(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::uint8_t, std::int16_t)>;
// (index, action): the only action sent is 1, for the Delete key.
using ActOnItem = std::function<void(std::int16_t, std::int16_t)>;

// Where a chooser run stood, so that a caller that left it can enter it again
// as it was (to lay the screen out anew, or after reordering the items).
struct ChooserPlace {
    std::int16_t selected = 0;
    std::int16_t bar = 0;     // the bar's row within the window
    std::int16_t shift = 0;   // the wide form's horizontal step
};

// For a run that hands keys of the caller's own back to it.
struct ChooserHandBack {
    std::function<bool(KeyCode)> caller_takes;   // keys (outside the chooser's table) that end the run
    // What the run also waits on besides the keys, asked before every wait;
    // when it fires, caller_takes is asked about key::wake.
    std::function<platform::WakeSource()> wake_source;
    std::optional<ChooserPlace> resume;          // in: start here rather than at `initial`
    ChooserPlace place;                          // out: where the run stood when it ended
    KeyCode key = 0;                             // out: the caller's key that ended it
};

// What a run ended by a caller's key returns.
constexpr std::int16_t kChooserHandedBack = -2;

std::int16_t choose_from_list(std::int16_t count, std::int16_t column, std::int16_t row, std::int16_t width,
                              std::int16_t rows, std::uint8_t normal_attr, std::uint8_t bar_attr,
                              std::int16_t initial, const DrawRow& draw_row, ChooserHandBack* hand_back = nullptr);

std::int16_t choose_from_wide_list(std::int16_t count, std::int16_t column, std::int16_t row,
                                   std::int16_t width, std::int16_t rows, std::uint8_t normal_attr,
                                   std::uint8_t bar_attr, std::int16_t initial, std::int16_t initial_shift,
                                   std::int16_t max_shift, const DrawWideRow& draw_row,
                                   const ActOnItem& act_on_item, ChooserHandBack* hand_back = nullptr);

}  // namespace screen
