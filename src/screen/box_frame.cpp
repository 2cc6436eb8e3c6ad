/*
 * Composes each row of a framed box, or a rule, as one string of line-drawing characters and puts
 * it out through the shared writer. A position to be centred goes through place_box first, because
 * draw_box takes column and row as they are. The attribute and left margin that draw_box sets stay
 * in the writer for the text that follows.
 */
#include "screen/box_frame.h"

#include <string>

#include "screen/screen_writer.h"

namespace screen {

namespace {

constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4', kVertical = '\xB3', kTitleLeft = '\xB4', kTitleRight = '\xC3';

std::string top_row(std::int16_t width, std::string_view title) {
    const int inner = width - 2;
    if (title.empty()) return kTopLeft + std::string(inner > 0 ? inner : 0, kHorizontal) + kTopRight;

    // Six cells are not title: two corners, two brackets, two blanks. Width 20 with a 5-character
    // title gives inner 18, part 9 and spare 9, split into 4 on the left and 5 on the right.
    const std::size_t longest = width - 6 > 0 ? static_cast<std::size_t>(width - 6) : 0;
    const std::string part = std::string(1, kTitleLeft) + ' ' + std::string(title.substr(0, longest)) + ' ' +
                             kTitleRight;
    const int spare = inner - static_cast<int>(part.size());
    const int left = spare > 0 ? spare / 2 : 0;
    const int right = spare > 0 ? spare - left : 0;
    return kTopLeft + std::string(left, kHorizontal) + part + std::string(right, kHorizontal) + kTopRight;
}

}  // namespace

void place_box(std::int16_t& column, std::int16_t& row, std::int16_t width, std::int16_t height) {
    // The last column counts from 0, hence the + 1: a box 30 wide on 80 columns starts at 25.
    if (column < 0) column = centre_offset(static_cast<std::int16_t>(writer.max_column() + 1), width);
    if (row < 0) row = centre_offset(static_cast<std::int16_t>(writer.max_row() + 1), height);
}

void draw_box(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height,
              std::uint8_t attribute, std::string_view title) {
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

    // The margin outlasts this call; put_back in boxes.cpp and fatal_error set it to 0 again.
    set_cursor(static_cast<std::int16_t>(column + 1), static_cast<std::int16_t>(row + 1));
    writer.left_margin = static_cast<std::int16_t>(column + 1);
}

std::int16_t centre_offset(std::int16_t outer, std::int16_t inner) {
    return static_cast<std::int16_t>((outer - inner) / 2);
}

void draw_rule() {
    const std::string rule(writer.max_column() + 1, kHorizontal);
    screen_puts(rule.c_str());
}

}  // namespace screen
