// Framed boxes over saved screen regions, and the one-line window scrolls
// used by the scrolling lists.
#include "screen/boxes.h"

#include <exception>
#include <new>

#include "platform/terminal/console.h"
#include "screen/box_frame.h"
#include "screen/fatal_error.h"
#include "screen/screen_writer.h"

namespace screen {

namespace {

constexpr std::uint8_t kStatus255 = 255;

// False when there is nothing to put back or the console refuses the
// rectangle; the region then keeps what it holds.
bool put_back(SavedRegion& region) {
    // A region that was never saved (or is already restored) has nothing to
    // put back; writing it would read freed memory.
    if (!region.cells ||
        !platform::console().write_rect(region.column + 1, region.row + 1, region.column + region.width,
                                        region.row + region.height, region.cells.get()))
        return false;
    region.cells.reset();
    writer.left_margin = 0;
    return true;
}

}  // namespace

SavedRegion::~SavedRegion() {
    if (!cells || std::uncaught_exceptions() > exceptions_at_save) return;
    put_back(*this);   // a refusal cannot end the program from here; the cells are dropped
}

void savescreen(SavedRegion& region, std::int16_t column, std::int16_t row, std::int16_t width,
                std::int16_t height) {
    region.column = column;
    region.row = row;
    region.width = width;
    region.height = height;
    region.exceptions_at_save = std::uncaught_exceptions();

    // A rectangle with no cells still gets a block; the console then refuses it.
    const std::size_t cells = static_cast<std::size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0);
    region.cells.reset(new (std::nothrow) std::uint8_t[cells * 2 + 2]);
    if (!region.cells) fatal_error("Out of memory in savescreen()", kStatus255);

    const int left = column + 1, top = row + 1, right = column + width, bottom = row + height;
    if (!platform::console().read_rect(left, top, right, bottom, region.cells.get())) {
        region.cells.reset();
        fatal_error(format_message("gettext() unsuccessful (%d %d %d %d)", left, top, right, bottom), kStatus255);
    }
}

void restorescreen(SavedRegion& region) {
    if (!put_back(region)) fatal_error("puttext() unsuccessful", kStatus255);
}

void open_box(std::int16_t& column, std::int16_t& row, std::int16_t width, std::int16_t height,
              std::uint8_t attribute, SavedRegion* region, std::string_view title) {
    place_box(column, row, width, height);
    if (region != nullptr) savescreen(*region, column, row, width, height);
    draw_box(column, row, width, height, attribute, title);
}

void scroll_window_up(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height) {
    // Column and row go to the console as given, without the 1 that savescreen adds. The vacated
    // row is to take the writer's current attribute.
    platform::console().scroll_rect(column, row, column + width - 1, row + height - 1, true, writer.attribute);
}

void scroll_window_down(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height) {
    platform::console().scroll_rect(column, row, column + width - 1, row + height - 1, false, writer.attribute);
}

}  // namespace screen
