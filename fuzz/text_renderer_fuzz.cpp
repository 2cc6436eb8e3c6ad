// The message text renderer over any bytes: whatever a text holds, the
// rendering stays inside the buffer and reports a line count the buffer has.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "screen/text_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputSplitter in(data, size);
    const std::uint8_t mode = in.take_byte();
    const int columns = (mode & 1) ? 132 : 80;
    // A few buffer lines up to the size the settings allow; few lines make
    // the end of the buffer easy to reach.
    const int lines = 1 + in.take_byte() % ((mode & 2) ? 1000 : 40);
    fuzz::fresh_screen(columns, 25);

    std::vector<std::uint16_t> buffer(static_cast<std::size_t>(columns) * lines, 0);
    const int rendered = screen::render_message_text(buffer, columns, std::span(in.rest(), in.rest_size()));
    FUZZ_CHECK(rendered >= 0 && rendered <= lines);
    FUZZ_CHECK(buffer.size() == static_cast<std::size_t>(columns) * lines);
    return 0;
}
