// Taking up a new size of the terminal: the one point where the console's
// size, and with it the screen writer's cell array, change. The screens that lay
// themselves out from the size call it when read_key_or_resize gives them
// key::resize, and lay their screen out again afterwards.
#pragma once

#include <string>

namespace screen {

// "Terminal too small (W x H): 80 x 24 needed".
std::string too_small_text(int columns, int rows);

// Takes up the terminal's size. While the terminal is smaller than 80 x 24 it
// shows too_small_text on one centred line and waits for the terminal to
// grow; keys other than Esc are dropped meanwhile. The screen then holds what
// it held before, cut or with blanks around it. Returns true when Esc was
// pressed meanwhile: the caller acts on it as on its own Esc, once it has laid
// out its screen at the new size.
bool take_new_size();

}  // namespace screen
