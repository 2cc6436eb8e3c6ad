// The fatal error report: a red box in the middle of the screen, a key, and
// the end of the program. format_message builds the texts it is given.
#include "screen/fatal_error.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "screen/box_frame.h"
#include "screen/keyboard.h"
#include "screen/screen_writer.h"

namespace screen {

namespace {

constexpr std::uint8_t kErrorAttribute = 0x4F;  // white on red
constexpr int kNarrowest = 30;
constexpr int kBoxRowsAroundMessage = 4;        // frame, heading, prompt, frame
constexpr int kRowsKeptFree = 4;                // so the new line the report ends with keeps the box whole
constexpr std::size_t kLongestMessage = 511;

// Cuts the message into lines of at most `width` characters, so that all of
// it is shown even when it is wider than the screen.
std::vector<std::string> wrap(const std::string& message, std::size_t width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    do {
        lines.push_back(message.substr(start, width));
        start += width;
    } while (start < message.size());
    return lines;
}

}  // namespace

void fatal_error(std::string_view message, std::int16_t status) {
    // An escape sequence or colour code left open by the interrupted output
    // would otherwise swallow the start of the report.
    writer.escape = EscapeParser{};

    const std::string text(message);
    const int widest = std::max(writer.max_column() + 1 - 2, 1);
    const int len = std::min(std::max(static_cast<int>(text.size()), kNarrowest), widest);

    std::vector<std::string> lines = wrap(text, static_cast<std::size_t>(len));
    const int tallest = std::max(writer.max_row() + 1 - kBoxRowsAroundMessage - kRowsKeptFree, 1);
    if (static_cast<int>(lines.size()) > tallest) lines.resize(tallest);

    const auto width = static_cast<std::int16_t>(len + 2);
    const auto height = static_cast<std::int16_t>(lines.size() + kBoxRowsAroundMessage);
    std::int16_t column = -1, row = -1;
    place_box(column, row, width, height);
    draw_box(column, row, width, height, kErrorAttribute, {});

    screen_printf("%*sAn error has occured:\r\n", centre_offset(static_cast<std::int16_t>(len), 21), " ");
    for (const std::string& line : lines) {
        screen_puts(line.c_str());
        screen_puts("\r\n");
    }
    screen_printf("%*sPress a key to exit...\r\n", centre_offset(static_cast<std::int16_t>(len), 22), " ");

    wait_for_key_or_click();

    // The shell goes on below the screen, never inside it: as when a signal
    // ends the program, a new line starts below the last row in the
    // terminal's own colours. The screen moves up one row; the box stays on it.
    writer.left_margin = 0;
    writer.attribute = kNormalAttribute;
    platform::console().set_cursor_shape(platform::CursorShape::normal);
    platform::console().leave_below_screen();
    throw FatalExit{status};
}

std::string format_message(const char* format, ...) {
    char text[kLongestMessage + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace screen
