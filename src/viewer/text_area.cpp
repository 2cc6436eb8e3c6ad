#include "viewer/text_area.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "screen/screen_writer.h"

namespace viewer {

// A ScreenBuffer cell (character in the low byte, attribute in the high byte)
// lies in memory exactly as a screen cell does, so rows are copied as bytes.
static_assert(std::endian::native == std::endian::little);

void place_text_rows(const ScreenBuffer& buffer, int top, int visible, int area_row) {
    const screen::ScreenWriter& writer = screen::writer;
    const int columns = writer.max_column() + 1;
    const int buffer_rows = static_cast<int>(buffer.size() / static_cast<std::size_t>(columns));
    const std::size_t row_bytes = static_cast<std::size_t>(columns) * 2;
    const int rows = std::min(visible, writer.max_row() + 1 - area_row);
    if (area_row < 0 || top < 0 || rows <= 0) return;

    std::uint8_t* target = writer.cells + static_cast<std::size_t>(area_row) * row_bytes;
    const std::size_t ready = static_cast<std::size_t>(std::clamp(buffer_rows - top, 0, rows));
    if (ready > 0)
        std::memcpy(target, buffer.data() + static_cast<std::size_t>(top) * columns, ready * row_bytes);
    for (std::size_t i = ready * row_bytes; i < static_cast<std::size_t>(rows) * row_bytes; i += 2) {
        target[i] = ' ';
        target[i + 1] = writer.attribute;
    }
}

}  // namespace viewer
