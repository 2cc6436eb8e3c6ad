// Lays one message's raw text out into the ScreenBuffer, once per message, so
// that the viewer can show any window of it by copying whole rows of cells.
//
// The bytes are read as the screen writer reads the program's own texts
// (screen/ansi.h), with the message text options: colour codes always, tabs
// and bytes 1, 2 and 26 dropped, byte 4 hiding the byte after it, shorter
// sequences. They land in the buffer instead of on the screen, and the
// buffer ends at its last row instead of scrolling.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "viewer/viewer_context.h"

namespace viewer {

// Fills `buffer` (rows of `columns` cells; as many rows as it holds) from
// `text` and returns the line count: the row of the write position when
// rendering ended, at most the buffer's row count.
int render_message_text(ScreenBuffer& buffer, int columns, std::span<const std::uint8_t> text);

// Where each of `rows` rows of that layout begins in `text`: the offset of
// the first byte read while the write position was on the row, or
// kNoRowStart for a row the text never reached. The viewer keeps the first
// line shown at the top through a change of the screen's width with it.
constexpr std::size_t kNoRowStart = static_cast<std::size_t>(-1);
std::vector<std::size_t> rendered_row_starts(std::span<const std::uint8_t> text, int columns, int rows);

}  // namespace viewer
