// The viewer's help box.
#pragma once

namespace viewer {

// The help box; the screen under it comes back after a key.
void show_help();

}  // namespace viewer
