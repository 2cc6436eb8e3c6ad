// The text area of the viewer: a window of ready rows of the ScreenBuffer,
// copied to the screen as they are, so scrolling never re-renders the text.
#pragma once

#include "viewer/viewer_context.h"

namespace viewer {

// Puts rows top .. top + visible - 1 of `buffer` (rows as wide as the screen)
// on screen rows area_row .. area_row + visible - 1. Rows past the buffer's
// end are shown blank.
void place_text_rows(const ScreenBuffer& buffer, int top, int visible, int area_row);

}  // namespace viewer
