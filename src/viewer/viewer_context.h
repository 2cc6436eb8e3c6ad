// What the viewer and its commands read besides the open packet: the host's
// configuration, the rendering buffer, and what is remembered for the whole
// run. The run sequence builds it once; tests build their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packet/network_table.h"
#include "viewer/message_marks.h"
#include "text/control_lines.h"
#include "text/screen_buffer.h"

namespace viewer {

using text::ScreenBuffer;

// The search's field and string, remembered from one search to the next for
// the whole run (field 0 and an empty string at start).
struct SearchMemory {
    int field = 0;
    std::string text;
};

// The find's pattern, remembered from one find to the next for the whole run
// (empty at start).
struct FindMemory {
    std::string pattern;
};

// What the reader chose to see of the texts, for the whole run: the control
// lines are shown at start.
struct DisplayMemory {
    text::ControlLines control_lines = text::ControlLines::shown;
};

struct ViewerContext {
    ScreenBuffer& buffer;                  // rendering target, allocated at start-up
    std::int16_t buffer_lines = 0;         // rows of `buffer`, shown on the status line
    const packet::NetworkTable& networks;  // network numbers to names
    std::int64_t start_time = 0;           // seconds since 1970 at start-up, for message ages
    SearchMemory& search;
    FindMemory& find;
    DisplayMemory& display;
    // The marks of the packet shown, while a viewer runs: the status line
    // begins with their count while any is set.
    const MessageMarks* marks = nullptr;
};

}  // namespace viewer
