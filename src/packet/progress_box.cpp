/*
 * Draws the box and its label, then stores where the cursor stopped, so later percentages can be
 * written at that spot.
 */
#include "packet/progress_box.h"

#include "screen/screen_writer.h"

namespace packet {

void open_progress_box(ProgressBox& box, std::uint8_t attribute, const char* label) {
    std::int16_t column = -1, row = -1;
    char no_title[] = "";
    screen::open_box(column, row, 25, 3, attribute, &box.region, no_title);
    screen::screen_printf("%s", label);
    screen::get_cursor(box.percent_column, box.percent_row);
}

}  // namespace packet
