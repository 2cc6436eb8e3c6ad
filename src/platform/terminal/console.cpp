/*
 * Keeps the screen as a flat byte array, character then attribute for each cell, row after row,
 * and does the work on it that needs no backend: sizing, copying rectangles and scrolling. Input
 * comes through the virtual peek_event and read_event, from which the key-only calls sift out the
 * mouse. A new terminal size first lands in the pending fields and reaches the cells when
 * take_pending_size runs.
 */
#include "platform/terminal/console.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {
Console* current_console = nullptr;
}

// Only the full-screen run sets a console; the command-line modes run with
// none, so code of theirs that reached for the screen is a fault of the
// program, said as such instead of a null dereference.
Console& console() {
    if (current_console == nullptr)
        throw std::logic_error("the screen was used with no console: only the full-screen run has one");
    return *current_console;
}
void set_console(Console* c) { current_console = c; }

void Console::allocate(int columns, int rows) {
    // Setting both sizes together leaves resize_pending() false.
    columns_ = pending_columns_ = columns;
    rows_ = pending_rows_ = rows;
    cells_.assign(static_cast<std::size_t>(columns) * rows * 2, 0);
    for (std::size_t i = 0; i < cells_.size(); i += 2) {
        cells_[i] = ' ';
        cells_[i + 1] = 0x07;
    }
}

void Console::take_pending_size() {
    if (!resize_pending()) return;
    drop_queued_mouse_events();
    // The old cells are moved out first because allocate fills the whole array with blanks.
    std::vector<std::uint8_t> old = std::move(cells_);
    const int old_columns = columns_, old_rows = rows_;
    allocate(pending_columns_, pending_rows_);
    const int columns = std::min(old_columns, columns_), rows = std::min(old_rows, rows_);
    // Rows are copied one by one because their lengths differ: from 100x30 to 80x40, 30 rows of
    // 160 bytes are kept, row 1 moving from byte 200 to byte 160.
    for (int r = 0; r < rows; ++r)
        std::memcpy(&cells_[static_cast<std::size_t>(r) * columns_ * 2], &old[static_cast<std::size_t>(r) * old_columns * 2],
                    static_cast<std::size_t>(columns) * 2);
}

bool Console::key_waiting() {
    for (std::optional<InputEvent> next = peek_event(); next; next = peek_event()) {
        if (!next->mouse) return true;
        // The peek has just shown an event, so this takes the mouse event without blocking; later
        // readers no longer see it.
        read_event();
    }
    return false;
}

std::uint8_t Console::read_key_byte() {
    for (;;) {
        const InputEvent event = read_event();
        if (!event.mouse) return event.byte;
    }
}

bool Console::read_rect(int left, int top, int right, int bottom, std::uint8_t* dest) const {
    if (left < 1 || top < 1 || right > columns_ || bottom > rows_ || left > right || top > bottom)
        return false;
    const std::size_t width_bytes = static_cast<std::size_t>(right - left + 1) * 2;
    for (int r = top; r <= bottom; ++r) {
        // With 80 columns, left 3 and top 2 start at byte (1 * 80 + 2) * 2 = 164; `dest` receives
        // the rows packed without gaps.
        std::memcpy(dest, &cells_[(static_cast<std::size_t>(r - 1) * columns_ + (left - 1)) * 2], width_bytes);
        dest += width_bytes;
    }
    return true;
}

bool Console::write_rect(int left, int top, int right, int bottom, const std::uint8_t* src) {
    if (left < 1 || top < 1 || right > columns_ || bottom > rows_ || left > right || top > bottom)
        return false;
    const std::size_t width_bytes = static_cast<std::size_t>(right - left + 1) * 2;
    for (int r = top; r <= bottom; ++r) {
        std::memcpy(&cells_[(static_cast<std::size_t>(r - 1) * columns_ + (left - 1)) * 2], src, width_bytes);
        src += width_bytes;
    }
    return true;
}

void Console::leave_below_screen() {
    scroll_rect(0, 0, columns_ - 1, rows_ - 1, true, 0x07);
    set_cursor_position(0, rows_ - 1);
}

void Console::scroll_rect(int left, int top, int right, int bottom, bool up, std::uint8_t fill_attribute) {
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right >= columns_) right = columns_ - 1;
    if (bottom >= rows_) bottom = rows_ - 1;
    // A rectangle wholly off the screen ends up inverted by the clamping: left 90 on 80 columns
    // meets a right edge of 79.
    if (left > right || top > bottom) return;
    const std::size_t width_bytes = static_cast<std::size_t>(right - left + 1) * 2;
    auto row_at = [&](int r) { return &cells_[(static_cast<std::size_t>(r) * columns_ + left) * 2]; };
    if (up) {
        // Runs towards the freed line so that each row is read before it is overwritten; the other
        // direction would repeat one row throughout.
        for (int r = top; r < bottom; ++r) std::memcpy(row_at(r), row_at(r + 1), width_bytes);
    } else {
        for (int r = bottom; r > top; --r) std::memcpy(row_at(r), row_at(r - 1), width_bytes);
    }
    std::uint8_t* freed = row_at(up ? bottom : top);
    for (std::size_t i = 0; i < width_bytes; i += 2) {
        freed[i] = ' ';
        freed[i + 1] = fill_attribute;
    }
}

}  // namespace platform
