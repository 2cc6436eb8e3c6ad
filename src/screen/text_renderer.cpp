/*
 * Lays message text out in a buffer of 16-bit cells, character in the low byte and attribute in
 * the high byte. Each byte goes through the shared escape parser, and the resulting action moves
 * or writes at one running position. Rendering stops when the buffer is full. The same pass either
 * fills the caller's cells and gives a line count, or runs on a scratch buffer to find the byte at
 * which each row begins.
 */
#include "screen/text_renderer.h"

#include <algorithm>
#include <cstddef>

#include "screen/ansi.h"

namespace screen {

namespace {

class TextLayout {
public:
    // columns must be above 0, as it divides the cell count; both callers check this. Cells beyond
    // the last whole row stay untouched: 1000 cells at 80 columns give 12 rows and leave 40 over.
    TextLayout(std::span<std::uint16_t> cells, int columns)
        : cells_(cells.data()),
          width_(static_cast<std::size_t>(columns)),
          rows_(cells.size() / width_),
          end_(rows_ * width_),
          attribute_(colour_code_attribute(0)) {
        fill(0, end_);
    }

    // With `row_starts` (one entry a row), notes where each row begins.
    void render(std::span<const std::uint8_t> text, std::vector<std::size_t>* row_starts = nullptr) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::uint8_t byte = text[i];
            if (finished_) return;
            if (row_starts != nullptr) {
                const std::size_t row = position_ / width_;
                // Keeps the first byte met on a row, even if the position returns there later. At
                // 80 columns, "ab", CR, LF, "cd" gives 0 for row 0 and 4 for row 1. A row that is
                // jumped over keeps kNoRowStart.
                if (row < row_starts->size() && (*row_starts)[row] == kNoRowStart) (*row_starts)[row] = i;
            }
            switch (parser_.feed(byte, kMessageTextEscapes)) {
                case EscapeAction::none:
                case EscapeAction::tab:  // dropped by these options
                    break;
                case EscapeAction::glyph: store(byte); break;
                case EscapeAction::backspace:
                    if (position_ > 0) --position_;
                    break;
                case EscapeAction::line_feed: line_feed(); break;
                case EscapeAction::form_feed:
                    fill(0, end_);
                    position_ = 0;
                    break;
                case EscapeAction::carriage_return: carriage_return(); break;
                case EscapeAction::colour_code: apply_colour_code(byte); break;
                case EscapeAction::sequence: execute(parser_.sequence()); break;
            }
        }
    }

    // Counts the rows above the position, so a last line without a line feed is not included: "ab"
    // alone gives 0.
    int line_count() const { return static_cast<int>(std::min(position_ / width_, rows_)); }

private:
    // Attribute 7 gives 0x0720.
    std::uint16_t blank() const { return static_cast<std::uint16_t>(' ' | attribute_ << 8); }

    void fill(std::size_t from, std::size_t to) { std::fill(cells_ + from, cells_ + to, blank()); }

    void store(std::uint8_t character) {
        // A line feed or a move can leave the position past the end without finishing; the next
        // glyph is then dropped here.
        if (position_ >= end_) {
            finished_ = true;
            return;
        }
        cells_[position_++] = static_cast<std::uint16_t>(character | attribute_ << 8);
        if (position_ == end_) finished_ = true;
    }

    // Keeps the column. From the last row it steps into the row past the end, where a further line
    // feed finishes.
    void line_feed() {
        if (position_ / width_ < rows_)
            position_ += width_;
        else
            finished_ = true;
    }

    void carriage_return() {
        position_ -= position_ % width_;
        // Only a colour code on the line brings the default back; an attribute changed in another
        // way outlasts the CR.
        if (colour_on_line_) attribute_ = colour_code_attribute(0);
        colour_on_line_ = false;
    }

    // Even a code character that selects nothing counts as a colour on the line.
    void apply_colour_code(std::uint8_t code) {
        colour_on_line_ = true;
        attribute_ = select_colour_code(attribute_, colour_code_index(code));
    }

    void execute(const ControlSequence& sequence) {
        const CursorPosition at{static_cast<int>(position_ % width_), static_cast<int>(position_ / width_)};
        // Row rows_ is the one past the buffer's end: a move may go there, and
        // the next character then ends rendering.
        const CursorPosition last{static_cast<int>(width_) - 1, static_cast<int>(rows_)};
        const SequenceEffect effect =
            execute_control_sequence(sequence, at, last, saved_, attribute_);
        switch (effect.erase) {
            case Erase::display: fill(0, end_); break;
            case Erase::rest_of_row:
                // The row past the end has no cells to clear.
                if (static_cast<std::size_t>(at.row) < rows_)
                    fill(static_cast<std::size_t>(at.row) * width_ + static_cast<std::size_t>(at.column),
                         static_cast<std::size_t>(at.row + 1) * width_);
                break;
            case Erase::nothing: break;
        }
        position_ = static_cast<std::size_t>(effect.position.row) * width_ +
                    static_cast<std::size_t>(effect.position.column);
    }

    // Not owned; the buffer must outlive the layout.
    std::uint16_t* cells_;
    std::size_t width_;
    std::size_t rows_;
    std::size_t end_;         // rows_ x width_: the first position past the buffer
    std::size_t position_ = 0;
    std::uint8_t attribute_;
    EscapeParser parser_;
    bool colour_on_line_ = false;  // a colour code was met since the last CR
    bool finished_ = false;
    CursorPosition saved_;  // ESC [ s of this message; ESC [ u before it goes home
};

}  // namespace

int render_message_text(std::span<std::uint16_t> cells, int columns, std::span<const std::uint8_t> text) {
    if (columns <= 0) return 0;
    TextLayout layout(cells, columns);
    layout.render(text);
    return layout.line_count();
}

std::vector<std::size_t> rendered_row_starts(std::span<const std::uint8_t> text, int columns, int rows) {
    // Negative rows give an empty result, and rows the text does not reach stay kNoRowStart.
    std::vector<std::size_t> starts(static_cast<std::size_t>(std::max(rows, 0)), kNoRowStart);
    if (columns <= 0 || rows <= 0) return starts;
    // Exactly rows whole rows, so the layout's row numbers match the entries of starts; the cells
    // themselves are thrown away.
    std::vector<std::uint16_t> scratch(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    TextLayout layout(scratch, columns);
    layout.render(text, &starts);
    return starts;
}

}  // namespace screen
