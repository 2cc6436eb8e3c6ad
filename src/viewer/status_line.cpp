#include "viewer/status_line.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/system.h"
#include "screen/screen_writer.h"

namespace viewer {

namespace {
constexpr std::uint8_t kStatusAttribute = 0x3F;
constexpr int kTextWidth = 60;
}  // namespace

std::string status_line_text(std::string_view text, std::uint64_t free_bytes, int buffer_lines, int room) {
    char figures[48];
    std::snprintf(figures, sizeof figures, " %" PRIu64 " free (%d)", free_bytes, buffer_lines);
    const int figures_length = static_cast<int>(std::strlen(figures));
    // The figures are what the line is read for: a long packet path in the
    // text must not push them off the row.
    const int text_room = std::clamp(room - figures_length, 0, kTextWidth);
    std::string line(text);
    line.resize(static_cast<std::size_t>(text_room), ' ');
    line += figures;
    // Only a row narrower than the figures themselves cuts them.
    line.resize(std::min(line.size(), static_cast<std::size_t>(std::max(room, 0))));
    return line;
}

void show_status(const ViewerContext& context, const char* text) {
    const screen::ScreenWriter& writer = screen::writer;
    const std::uint8_t saved_attribute = writer.attribute;
    screen::writer.attribute = kStatusAttribute;
    // The line stops short of the last column: a character written there
    // moves the writer to the next row, which on the last row scrolls the
    // screen.
    // While messages are marked the line says how many first; the rest of
    // the text gives way.
    std::string shown(text, strnlen(text, kTextWidth));
    if (context.marks != nullptr && context.marks->any())
        shown = marked_text(context.marks->count()) + (shown.starts_with(' ') ? "" : " ") + shown;
    const std::string line = status_line_text(shown,
                                               platform::free_memory(), static_cast<int>(context.buffer_lines),
                                               writer.max_column());
    screen::screen_printf_eol(0, writer.max_row(), "%s", line.c_str());
    screen::writer.attribute = saved_attribute;
}

}  // namespace viewer
