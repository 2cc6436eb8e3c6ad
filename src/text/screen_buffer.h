// The rendering buffer that message texts are laid out into, row by row, for
// the viewer, the find, the command line's --show and the scripted deletion.
#pragma once

#include <cstdint>
#include <vector>

namespace text {

// buffer_lines rows of screen-columns cells; a cell is character (low byte)
// and attribute (high byte), the screen's own layout.
using ScreenBuffer = std::vector<std::uint16_t>;

}  // namespace text
