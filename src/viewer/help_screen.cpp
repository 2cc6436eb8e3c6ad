// The help box: the viewer's keys, one line each.
#include <string>

#include "build_info.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/screen_writer.h"
#include "viewer/help_screen.h"

namespace viewer {

namespace {

constexpr std::int16_t kHelpWidth = 60;
constexpr std::int16_t kHelpHeight = 17;
constexpr std::uint8_t kHelpAttribute = 0x5F;

// "\xF1" is the plus-minus sign; it stands apart so that the digit after it
// is not read as part of the escape.
constexpr const char* kHelpLines[] = {
    "Left/Right Arrow keys     : \xF1" "1 message",
    "Cntl-Left/Right Arrow keys: \xF1" "10 messages",
    "Up/Down Arrow keys        : scroll message text 1 line",
    "Page Up/Page Down         : scroll message text 1 page",
    "Enter                     : next message",
    "Home                      : goto first message",
    "End                       : goto last message",
    "Del                       : toggle deleted status on/off",
    "G                         : goto message #",
    "L                         : invoke message lister",
    "S                         : search starting at first msg",
    "s                         : search starting at current msg",
    "X                         : extract message to file",
    "Esc                       : quit",
    "Ctrl-L redraw, / find n/N, K control lines (Press a key)",
};

}  // namespace

void show_help() {
    screen::SavedRegion region;
    std::int16_t column = -1, row = -1;
    const std::string title = std::string("NETLOUPE version ") + build_info::kVersion;
    screen::open_box(column, row, kHelpWidth, kHelpHeight, kHelpAttribute, &region, title);
    for (const char* line : kHelpLines) screen::screen_printf("%s\r\n", line);
    screen::wait_for_key_or_click();
    screen::writer.left_margin = 0;
    screen::set_colour_code(0);
    screen::restorescreen(region);
}

}  // namespace viewer
