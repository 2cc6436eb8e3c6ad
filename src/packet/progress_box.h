// The small centred box that shows how far a scan or a save has got.
#pragma once

#include <cstdint>

#include "screen/boxes.h"

namespace packet {

struct ProgressBox {
    screen::SavedRegion region;   // the screen under the box, put back by restorescreen
    std::int16_t percent_column = 0;
    std::int16_t percent_row = 0;
};

// Opens a 25 x 3 box in `attribute` with `label` in it; the percentage goes
// where the label ends.
void open_progress_box(ProgressBox& box, std::uint8_t attribute, const char* label);

}  // namespace packet
