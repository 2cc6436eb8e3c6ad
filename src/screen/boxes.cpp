// Framed boxes over saved screen regions, the one-line window scrolls used by
// the scrolling lists, and the horizontal rule.
#include "screen/boxes.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/terminal/console.h"
#include "screen/fatal_error.h"
#include "screen/screen_writer.h"

namespace screen {

namespace {

constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4', kVertical = '\xB3', kTitleLeft = '\xB4', kTitleRight = '\xC3';
constexpr std::uint8_t kStatus255 = 255;

std::string top_row(std::int16_t width, char* title) {
    const int inner = width - 2;
    if (title == nullptr || title[0] == '\0') return kTopLeft + std::string(inner > 0 ? inner : 0, kHorizontal) + kTopRight;

    const int longest = width - 6 > 0 ? width - 6 : 0;
    if (static_cast<int>(std::strlen(title)) > longest) title[longest] = '\0';

    const std::string part = std::string(1, kTitleLeft) + ' ' + title + ' ' + kTitleRight;
    const int spare = inner - static_cast<int>(part.size());
    const int left = spare > 0 ? spare / 2 : 0;
    const int right = spare > 0 ? spare - left : 0;
    return kTopLeft + std::string(left, kHorizontal) + part + std::string(right, kHorizontal) + kTopRight;
}

}  // namespace

void savescreen(SavedRegion& region, std::int16_t column, std::int16_t row, std::int16_t width,
                std::int16_t height) {
    region.column = column;
    region.row = row;
    region.width = width;
    region.height = height;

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
    // A region that was never saved (or is already restored) has nothing to
    // put back; writing it would read freed memory.
    if (!region.cells ||
        !platform::console().write_rect(region.column + 1, region.row + 1, region.column + region.width,
                                        region.row + region.height, region.cells.get()))
        fatal_error("puttext() unsuccessful", kStatus255);
    region.cells.reset();
    writer.left_margin = 0;
}

void open_box(std::int16_t& column, std::int16_t& row, std::int16_t width, std::int16_t height,
              std::uint8_t attribute, SavedRegion* region, char* title) {
    if (column < 0) column = centre_offset(static_cast<std::int16_t>(writer.max_column + 1), width);
    if (row < 0) row = centre_offset(static_cast<std::int16_t>(writer.max_row + 1), height);
    if (region != nullptr) savescreen(*region, column, row, width, height);

    writer.attribute = attribute;
    const int inner = width - 2 > 0 ? width - 2 : 0;
    const std::string edge(inner, kHorizontal);

    // Written without the 255-character limit of the formats, so that a box
    // may span any screen width.
    screen_puts_at(column, row, top_row(width, title).c_str());
    const std::string middle = kVertical + std::string(inner, ' ') + kVertical;
    for (int i = 1; i <= height - 2; ++i) screen_puts_at(column, static_cast<std::int16_t>(row + i), middle.c_str());
    const std::string bottom = kBottomLeft + edge + kBottomRight;
    screen_puts_at(column, static_cast<std::int16_t>(row + height - 1), bottom.c_str());

    set_cursor(static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(row + 1));
    writer.left_margin = static_cast<std::int16_t>(column + 1);
}

std::int16_t centre_offset(std::int16_t outer, std::int16_t inner) {
    return static_cast<std::int16_t>((outer - inner) / 2);
}

void scroll_window_up(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height) {
    platform::console().scroll_rect(column, row, column + width - 1, row + height - 1, true, writer.attribute);
}

void scroll_window_down(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height) {
    platform::console().scroll_rect(column, row, column + width - 1, row + height - 1, false, writer.attribute);
}

void draw_rule() {
    const std::string rule(writer.max_column + 1, kHorizontal);
    screen_puts(rule.c_str());
}

}  // namespace screen
