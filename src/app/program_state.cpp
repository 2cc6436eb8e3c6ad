/*
 * Holds the program-wide values, zero or empty until they are set.
 */
#include "app/program_state.h"

namespace app {

std::int64_t start_time = 0;
std::int32_t today = 0;
std::int16_t last_node = 0;
std::int16_t last_packet = 0;
std::int32_t network_id = 0;
ScreenBuffer screen_buffer;

}  // namespace app
