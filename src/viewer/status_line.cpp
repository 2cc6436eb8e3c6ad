#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/system.h"
#include "screen/screen_writer.h"
#include "viewer/status_line.h"

namespace viewer {

namespace {
constexpr std::uint8_t kStatusAttribute = 0x3F;
constexpr int kTextWidth = 60;
}  // namespace

void show_status(const ViewerContext& context, const char* text) {
    const screen::ScreenWriter& writer = screen::writer;
    const std::uint8_t saved_attribute = writer.attribute;
    screen::writer.attribute = kStatusAttribute;

    char figures[48];
    std::snprintf(figures, sizeof figures, " %" PRIu64 " free (%d)", platform::free_memory(),
                  static_cast<int>(context.buffer_lines));
    // The line must stop short of the last column: a character written there
    // moves the writer to the next row, which on the last row scrolls the
    // screen. The text (at most 60 characters) is always shown whole; its
    // padding gives way first, then the figures are cut.
    const int room = writer.max_column();
    std::string line(text, strnlen(text, kTextWidth));
    const int padded = std::min(room - static_cast<int>(std::strlen(figures)), kTextWidth);
    if (padded > static_cast<int>(line.size())) line.resize(static_cast<std::size_t>(padded), ' ');
    line += figures;
    if (line.size() > static_cast<std::size_t>(room)) line.resize(static_cast<std::size_t>(room));

    screen::screen_printf_eol(0, writer.max_row(), "%s", line.c_str());
    screen::writer.attribute = saved_attribute;
}

}  // namespace viewer
