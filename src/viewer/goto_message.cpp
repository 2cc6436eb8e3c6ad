/*
 * Asks for a 1-based message number and turns it into a 0-based index, closing the box before the
 * input is checked.
 */
#include "viewer/goto_message.h"

#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/screen_writer.h"
#include "viewer/decimal_number.h"

namespace viewer {

namespace {

// Inside the borders 31 columns remain: 21 for the prompt and 10 for the field.
constexpr std::int16_t kBoxWidth = 33;
constexpr std::int16_t kBoxHeight = 3;
constexpr std::uint8_t kBoxAttribute = 0x4F;   // bright white on red
constexpr std::uint16_t kFieldLength = 10;

}  // namespace

std::uint32_t goto_message(std::uint32_t current, std::uint32_t message_count) {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, kBoxWidth, kBoxHeight, kBoxAttribute, &region, "");
    screen::screen_puts("Goto message number: ");
    char field[kFieldLength + 1] = "";
    screen::edit_line(-1, -1, kFieldLength, field, 0);
    screen::restorescreen(region);
    screen::writer.attribute = screen::kNormalAttribute;

    const auto number = read_decimal_number(field);
    // Without the lower limit, 0 would pass the upper one and wrap to 4294967295 in the
    // subtraction. With 50 messages, 50 gives 49 and 51 gives `current`.
    if (!number || *number < 1 || static_cast<std::uint32_t>(*number) > message_count) return current;
    return static_cast<std::uint32_t>(*number) - 1;
}

}  // namespace viewer
