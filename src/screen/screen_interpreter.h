// The character interpreter of the screen writer: one byte of the program's
// texts at the drawing position.
#pragma once

#include <cstdint>

namespace screen {

// Control characters, control sequences and colour codes act on the writer's
// state; any other byte is written as a glyph. The visible cursor does not move.
void screen_putc(std::uint8_t byte);

}  // namespace screen
