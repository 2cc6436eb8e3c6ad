/*
 * Brings the console and the screen writer to the terminal's new size, and holds the program there
 * while that size is too small. The cells are copied before the size changes; a notice then covers
 * the screen until a later resize is big enough. The copy goes back only if the notice was shown.
 */
#include "screen/screen_size.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/terminal/console.h"
#include "screen/keyboard.h"
#include "screen/screen_writer.h"

namespace screen {

namespace {


bool big_enough() {
    return writer.max_column() + 1 >= platform::kMinimumColumns && writer.max_row() + 1 >= platform::kMinimumRows;
}

// The cells as they were, to be put back once the terminal is big enough.
struct Picture {
    // The picture's own size, needed to find its rows once the console's width differs.
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> cells;
};

Picture take_picture() {
    const platform::Console& console = platform::console();
    const std::uint8_t* cells = console.cells();
    return {console.columns(), console.rows(),
            std::vector<std::uint8_t>(cells, cells + static_cast<std::size_t>(console.columns()) * console.rows() * 2)};
}

// Each cell is two bytes, character then attribute. Everything is blanked first, then the shared
// top left part is copied row by row, since the two row lengths may differ: a 100 x 30 picture on
// an 80 x 40 screen loses 20 columns and gets 10 blank rows below.
void put_back(const Picture& picture) {
    platform::Console& console = platform::console();
    std::uint8_t* cells = console.cells();
    for (std::size_t i = 0; i < static_cast<std::size_t>(console.columns()) * console.rows() * 2; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = kNormalAttribute;
    }
    const int columns = std::min(picture.columns, console.columns());
    const int rows = std::min(picture.rows, console.rows());
    for (int r = 0; r < rows; ++r)
        std::memcpy(cells + static_cast<std::size_t>(r) * console.columns() * 2,
                    picture.cells.data() + static_cast<std::size_t>(r) * picture.columns * 2,
                    static_cast<std::size_t>(columns) * 2);
}

// The one line on an otherwise blank screen, cut where the screen is narrower.
void show_too_small() {
    const int columns = writer.max_column() + 1, rows = writer.max_row() + 1;
    std::uint8_t* cells = writer.cells;
    for (std::size_t i = 0; i < static_cast<std::size_t>(columns) * rows * 2; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = kNormalAttribute;
    }
    const std::string text = too_small_text(columns, rows);
    const int length = std::min(static_cast<int>(text.size()), columns);
    // On 60 x 20 the text has 44 characters, so it starts at column 8 of row 9.
    const int column = (columns - length) / 2;
    std::uint8_t* row = cells + static_cast<std::size_t>((rows - 1) / 2) * columns * 2;
    for (int i = 0; i < length; ++i) row[(column + i) * 2] = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
}

}  // namespace

std::string too_small_text(int columns, int rows) {
    return "Terminal too small (" + std::to_string(columns) + " x " + std::to_string(rows) +
           "): " + std::to_string(platform::kMinimumColumns) + " x " + std::to_string(platform::kMinimumRows) +
           " needed";
}

bool take_new_size() {
    const Picture before = take_picture();
    bool waited = false;
    bool esc = false;
    for (;;) {
        platform::console().take_pending_size();
        screen_size_changed();
        if (big_enough()) break;
        waited = true;
        show_too_small();
        for (;;) {
            const KeyCode key = read_key_or_resize();
            if (key == key::resize) break;
            // Esc is only remembered, as the wait can end only with a size that is big enough.
            if (key == key::esc) esc = true;
        }
    }
    if (waited) put_back(before);
    return esc;
}

}  // namespace screen
