// Lays one message's raw text out into the ScreenBuffer, once per message, so
// that the viewer can show any window of it by copying whole rows of cells.
//
// The interpreter is the renderer's own: it knows the colour codes (byte 3 and
// a code character), the ANSI sequences ESC [ ... H f A B C D s u J K m and a
// few control bytes, and it writes into the buffer instead of the screen.
#pragma once

#include <cstdint>
#include <span>

#include "viewer/viewer_context.h"

namespace viewer {

// Fills `buffer` (rows of `columns` cells; as many rows as it holds) from
// `text` and returns the line count: the row of the write position when
// rendering ended, at most the buffer's row count.
int render_message_text(ScreenBuffer& buffer, int columns, std::span<const std::uint8_t> text);

}  // namespace viewer
