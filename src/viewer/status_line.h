// The status line: the last screen row of the viewer and of its dialogs.
#pragma once

#include "viewer/viewer_context.h"

namespace viewer {

// Writes `text` on the status line (the last screen row) with the free memory
// and the buffer size; the visible cursor does not move.
void show_status(const ViewerContext& context, const char* text);

}  // namespace viewer
