// The viewer's find keys: `/` asks for a regular expression and finds it in
// the message texts from the line after the first line shown on; `n` finds
// the next match after the last one, `N` the one before it.
#pragma once

#include "packet/open_packet.h"
#include "text/text_pattern.h"
#include "viewer/viewer_context.h"
#include "viewer/viewer_state.h"

namespace viewer {

enum class FindKey { ask, next, previous };

// On a match: makes its message the current one, to be reloaded and redrawn,
// and keeps the match in state.found for show_found_text. Otherwise the
// status line says why and nothing else changes.
void run_find(packet::OpenPacket& packet, ViewerContext& context, ViewerState& state, FindKey key);

// After the redraw that follows a match: scrolls the match's row into the
// text area and shows the match in reverse video (until the text area is
// placed again).
void show_found_text(const ViewerContext& context, ViewerState& state);

// The box "Find text (regular expression):" with the remembered pattern. A
// pattern PCRE2 refuses is shown with its error and edited again. Returns
// false for Esc or an empty field; otherwise `pattern` is compiled.
// The field's text becomes the remembered pattern.
bool ask_find_pattern(FindMemory& memory, text::TextPattern& pattern);

// Whether Esc waits at the keyboard (a long find's stop check): other keys
// pressed before it are dropped, those after it stay for the viewer.
bool esc_waiting();

}  // namespace viewer
