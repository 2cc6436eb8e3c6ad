#include "netpick/network_picker.h"

#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/screen_writer.h"

namespace netpick {

// The node and packet choosers are not part of this build yet: say so plainly
// instead of pretending to have looked at the network.
void run_network_picker(std::int16_t, const NetworkContext&, PickerMemory&, const OpenPacketFn&) {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    char title[] = "";
    screen::open_box(column, row, 44, 4, 0x1F, &region, title);
    screen::screen_printf("Network mode is not available yet.\r\n(Press a key)");
    screen::read_key();
    screen::restorescreen(region);
    screen::writer.attribute = 0x07;
}

}  // namespace netpick
