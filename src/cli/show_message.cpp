#include "cli/show_message.h"

#include <algorithm>
#include <vector>

#include "cli/list_lines.h"
#include "packet/message_text.h"
#include "platform/terminal/glyph_table.h"
#include "screen/text_renderer.h"

namespace cli {

namespace {

constexpr std::uint16_t kBlankCell = ' ' | 0x07 << 8;

// A row is printed when the text reached it or left something on it.
bool row_has_content(const std::vector<std::uint16_t>& buffer, std::size_t row) {
    const auto first = buffer.begin() + static_cast<std::ptrdiff_t>(row * kPrintColumns);
    return std::any_of(first, first + kPrintColumns, [](std::uint16_t cell) { return cell != kBlankCell; });
}

}  // namespace

std::string printed_message(const packet::MessageHeader& header, const packet::AddressBlock& address,
                            std::span<const std::uint8_t> text, const packet::NetworkTable& networks,
                            const platform::CellTextStyle& style, text::ControlLines control) {
    std::string out;
    for (const std::string& line : packet::extract_header_lines(header, address, networks)) {
        platform::append_glyphs(out, without_colour_codes(line), *style.glyphs);
        out += '\n';
    }

    const std::vector<std::uint8_t> laid_out = text::text_to_lay_out(text, control);
    // Room for every line the text makes by line breaks and wrapping (each
    // takes at least a byte); a cursor move beyond stops at the last row, as
    // in the viewer's buffer.
    const std::size_t rows = laid_out.size() + 1;
    std::vector<std::uint16_t> buffer(rows * kPrintColumns, kBlankCell);
    const int lines = screen::render_message_text(buffer, kPrintColumns, laid_out);
    std::size_t shown = static_cast<std::size_t>(lines);
    for (std::size_t row = rows; row > shown; --row)
        if (row_has_content(buffer, row - 1)) shown = row;

    for (std::size_t row = 0; row < shown; ++row) {
        out += platform::cell_row_text(
            std::span<const std::uint16_t>(buffer.data() + row * kPrintColumns, kPrintColumns), style);
        out += '\n';
    }
    return out;
}

}  // namespace cli
