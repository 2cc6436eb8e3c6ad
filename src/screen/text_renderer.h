// Lays one message's raw text out into rows of cells, once per message: the
// viewer then shows any window of it by copying whole rows, and --show
// prints the rows.
//
// The bytes are read as the screen writer reads the program's own texts
// (screen/ansi.h), with the message text options: colour codes always, tabs
// and bytes 1, 2 and 26 dropped, byte 4 hiding the byte after it, shorter
// sequences. They land in the buffer instead of on the screen, and the
// buffer ends at its last row instead of scrolling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace screen {

// Fills `cells` (rows of `columns` cells, each character in the low byte and
// attribute in the high byte as on the screen; as many whole rows as it
// holds) from `text` and returns the line count: the row of the write
// position when rendering ended, at most the row count.
int render_message_text(std::span<std::uint16_t> cells, int columns, std::span<const std::uint8_t> text);

// Where each of `rows` rows of that layout begins in `text`: the offset of
// the first byte read while the write position was on the row, or
// kNoRowStart for a row the text never reached. The viewer keeps the first
// line shown at the top through a change of the screen's width with it.
constexpr std::size_t kNoRowStart = static_cast<std::size_t>(-1);
std::vector<std::size_t> rendered_row_starts(std::span<const std::uint8_t> text, int columns, int rows);

}  // namespace screen
