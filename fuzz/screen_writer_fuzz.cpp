// The screen writer's interpreter over any bytes (the names and titles of
// messages reach it): control characters, ANSI sequences and colour codes
// keep the drawing position on the screen and every write inside the cells.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "screen/screen_interpreter.h"
#include "screen/screen_writer.h"

namespace {

struct ScreenSize {
    int columns, rows;
};
constexpr ScreenSize kSizes[] = {{80, 25}, {80, 24}, {132, 43}, {81, 26}};

void check_position() {
    const screen::ScreenWriter& w = screen::writer;
    FUZZ_CHECK(w.column >= 0 && w.column <= w.max_column());
    FUZZ_CHECK(w.row >= 0 && w.row <= w.max_row());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputSplitter in(data, size);
    const std::uint8_t mode = in.take_byte();
    const ScreenSize screen_size = kSizes[mode & 3];
    fuzz::fresh_screen(screen_size.columns, screen_size.rows);
    screen::writer.colour_codes_enabled = (mode >> 2) & 1;
    // A box's margin, as the boxes set it before they print.
    screen::writer.left_margin = static_cast<std::int16_t>(in.take_byte() % screen_size.columns);

    const std::uint8_t* text = in.rest();
    const std::size_t length = in.rest_size();
    for (std::size_t i = 0; i < length; ++i) {
        screen::screen_putc(text[i]);
        check_position();
    }

    // The same bytes once more through a format, as the panel prints a field.
    const std::string field(reinterpret_cast<const char*>(text), length);
    screen::writer.escape = screen::EscapeParser{};
    screen::screen_printf_at(0, 0, "%s", field.c_str());
    check_position();
    return 0;
}
