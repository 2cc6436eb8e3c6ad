// Program-wide values set up by the run sequence and kept for the whole run.
#pragma once

#include <cstdint>
#include <vector>

namespace app {

extern std::int64_t start_time;     // seconds since 1970, taken once at start-up
extern std::int32_t today;          // day_number of the local date at start-up
extern std::int16_t last_node;      // initial choices of the node and packet choosers
extern std::int16_t last_packet;
extern std::int32_t network_id;

// buffer_lines rows of screen-columns cells; a cell is character (low byte)
// and attribute (high byte), the screen's own layout.
using ScreenBuffer = std::vector<std::uint16_t>;
extern ScreenBuffer screen_buffer;

}  // namespace app
