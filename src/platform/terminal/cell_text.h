// Rows of cells as lines of text for a stream rather than a screen: what the
// command-line inspector prints of a rendered message. Like the presenter, it
// sends a cell only as its glyph and colours only as SGR of its own making.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/terminal/glyph_table.h"
#include "platform/terminal/sgr.h"

namespace platform {

struct CellTextStyle {
    bool colours = false;                    // SGR for the cells' attributes; plain glyphs without
    ColourMode mode = ColourMode::ansi8;     // as for the presenter (the terminal's, the VGA palette, none)
    const GlyphTable* glyphs = &utf8_glyph_table();   // how each cell's byte is written
};

// One row of cells (character | attribute << 8) as text, each character as
// its entry in the style's glyphs (UTF-8 unless told otherwise), without a
// line end. Trailing blanks in the normal attribute (0x07) are left out. With
// colours, the normal attribute is shown in the terminal's default colours
// (so the text reads on light and dark terminals alike), and the row ends in
// the default colours, so nothing carries over into the next line.
std::string cell_row_text(std::span<const std::uint16_t> cells, const CellTextStyle& style);

}  // namespace platform
