// The status line: the last screen row of the viewer and of its dialogs, a
// message or prompt, then the free memory and the buffer's lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/viewer_context.h"

namespace viewer {

// Writes `text` on the status line (the last screen row) with the free memory
// and the buffer size; the visible cursor does not move.
void show_status(const ViewerContext& context, const char* text);

// The text cut or filled to at most 60 characters, then " N free (B)". The
// row holds `room` characters; the figures are always whole, and what does
// not fit comes off the text's padding, then off the text.
std::string status_line_text(std::string_view text, std::uint64_t free_bytes, int buffer_lines, int room);

}  // namespace viewer
