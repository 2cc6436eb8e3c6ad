/*
 * Adapts a span of C strings to the general list chooser by giving it a callback that draws one
 * row, and returns the chooser's result unchanged.
 */
#include "viewer/menu_choose.h"

#include "screen/list_chooser.h"
#include "screen/screen_writer.h"

namespace viewer {

int menu_choose(std::span<const char* const> texts, int rows, std::int16_t column, std::int16_t row,
                std::int16_t width, std::uint8_t normal, std::uint8_t highlight, int start) {
    const auto count = static_cast<std::int16_t>(texts.size());
    // Refers to the parameter `texts`, so it may be called only while menu_choose runs.
    const screen::DrawRow draw_text = [&texts, count](std::int16_t c, std::int16_t r, std::int16_t w,
                                                      std::int16_t index, std::uint8_t attribute) {
        // An index outside the list draws nothing, which keeps the array access in range.
        if (index < 0 || index >= count) return;
        screen::writer.attribute = attribute;
        screen::screen_printf_at(c, r, "%-*s", w, texts[static_cast<std::size_t>(index)]);
    };
    return screen::choose_from_list(count, column, row, width, static_cast<std::int16_t>(rows), normal, highlight,
                                    static_cast<std::int16_t>(start), draw_text);
}

}  // namespace viewer
