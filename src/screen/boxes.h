// Boxes drawn over saved screen regions, and the window scrolls of the lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace screen {

// The cells under a box. Whatever it still holds when it goes out of scope is
// put back (restorescreen empties it, so nothing is put back twice), except
// when the scope is left by an exception: the fatal error's exit leaves the
// screen as its report drew it.
struct SavedRegion {
    SavedRegion() = default;
    SavedRegion(SavedRegion&& other) noexcept = default;
    SavedRegion& operator=(SavedRegion&&) = delete;
    ~SavedRegion();

    std::int16_t column = 0;
    std::int16_t row = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::unique_ptr<std::uint8_t[]> cells;  // width x height cells, row by row
    int exceptions_at_save = 0;             // std::uncaught_exceptions() when saved
};

void savescreen(SavedRegion& region, std::int16_t column, std::int16_t row, std::int16_t width,
                std::int16_t height);
void restorescreen(SavedRegion& region);

// A box (screen/box_frame.h) at column, row, which a negative value centres;
// the cells under it are saved in `region` first. `region` may be null (the
// box is then never closed). The title is not changed; a long one is shown cut.
void open_box(std::int16_t& column, std::int16_t& row, std::int16_t width, std::int16_t height,
              std::uint8_t attribute, SavedRegion* region, std::string_view title);
// An untitled box takes "", never a null pointer.
void open_box(std::int16_t& column, std::int16_t& row, std::int16_t width, std::int16_t height,
              std::uint8_t attribute, SavedRegion* region, std::nullptr_t) = delete;

void scroll_window_up(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height);
void scroll_window_down(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height);

}  // namespace screen
