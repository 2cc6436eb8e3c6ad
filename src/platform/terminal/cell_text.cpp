/*
 * Turns a row of cells into text in two steps: it finds where the visible part ends, then writes
 * each glyph up to there. `pen` holds the attribute now in force, so SGR is sent only where it
 * changes.
 */
#include "platform/terminal/cell_text.h"

#include "platform/terminal/sgr.h"

namespace platform {

namespace {

constexpr std::uint8_t kNormalAttribute = 0x07;

std::uint8_t glyph_of(std::uint16_t cell) { return static_cast<std::uint8_t>(cell & 0xFF); }
std::uint8_t attribute_of(std::uint16_t cell) { return static_cast<std::uint8_t>(cell >> 8); }

// 0x00 and 0xFF show as blanks, as the space does.
bool is_blank(std::uint16_t cell) {
    const std::uint8_t glyph = glyph_of(cell);
    return glyph == ' ' || glyph == 0x00 || glyph == 0xFF;
}

}  // namespace

std::string cell_row_text(std::span<const std::uint16_t> cells, const CellTextStyle& style) {
    std::size_t end = cells.size();
    // With colours, a blank such as 0x1720 shows its background and must stay; without them every
    // trailing blank goes.
    while (end > 0 && is_blank(cells[end - 1]) && (!style.colours || attribute_of(cells[end - 1]) == kNormalAttribute))
        --end;

    std::string text;
    int pen = kPenDefault;
    for (std::size_t i = 0; i < end; ++i) {
        if (style.colours) {
            const std::uint8_t attribute = attribute_of(cells[i]);
            if (attribute == kNormalAttribute) {
                // Attributes 07 1F 1F 07 give one colour change and one reset.
                if (pen != kPenDefault) text += kSgrReset;
                pen = kPenDefault;
            } else if (attribute != pen) {
                text += sgr_change(pen, attribute, style.mode);
                pen = attribute;
            }
        }
        text += (*style.glyphs)[glyph_of(cells[i])];
    }
    if (pen != kPenDefault) text += kSgrReset;
    return text;
}

}  // namespace platform
