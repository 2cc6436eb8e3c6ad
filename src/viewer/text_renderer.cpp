/*
 * Turns the bytes of a message into rows of character and attribute cells in a ScreenBuffer,
 * acting on colour codes, ESC [ sequences and some control bytes. render_message_text makes a
 * fresh TextLayout, which blanks the buffer and then walks the bytes once, keeping a linear cell
 * position and a current attribute. Escape sequences are collected, parsed into numbers and
 * executed against that same position and attribute. Layout ends with the text or when the buffer
 * is full, and the row the cursor ends on gives the line count.
 */
#include "viewer/text_renderer.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "screen/screen_writer.h"

namespace viewer {

namespace {

// A byte outside this set does not end a sequence: collecting goes on past it.
constexpr std::string_view kFinalCharacters = "HfABCDsuJKm";
// Bytes collected after ESC [, the final character included.
constexpr std::size_t kMaxSequenceBytes = 20;
// Parameters past the tenth are ignored.
constexpr int kMaxParameters = 10;

struct ControlSequence {
    std::uint8_t final_character = 0;
    int count = 0;
    // Zeroed because execute reads the first two even when the sequence gave none; there 0 means
    // "not given".
    std::int16_t parameters[kMaxParameters] = {};
};

bool is_final_character(std::uint8_t byte) {
    // The view leaves out the literal's terminator, so a zero byte needs its own test; it ends a
    // sequence that then does nothing.
    return byte == 0 || kFinalCharacters.find(static_cast<char>(byte)) != std::string_view::npos;
}

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Leading blanks, a sign, digits up to the first non-digit; only the low 16
// bits of the number count, however many digits there are.
std::int16_t read_parameter(std::string_view piece) {
    std::size_t i = 0;
    while (i < piece.size() && is_blank(piece[i])) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    // Unsigned, so long numbers wrap: "65537" gives 1. An empty piece gives 0.
    std::uint16_t value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
        value = static_cast<std::uint16_t>(value * 10 + (piece[i] - '0'));
    if (negative) value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

// Each ';' ends a parameter; a non-empty piece after the last one adds one more.
ControlSequence parse_sequence(std::string_view parameter_text, std::uint8_t final_character) {
    ControlSequence sequence;
    sequence.final_character = final_character;
    std::size_t start = 0;
    // "1;31" gives 1 and 31, ";5" gives 0 and 5, and "5;" gives just 5, since start then equals
    // the size.
    while (start < parameter_text.size()) {
        const std::size_t end = parameter_text.find(';', start);
        const std::string_view piece =
            parameter_text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (sequence.count < kMaxParameters) sequence.parameters[sequence.count++] = read_parameter(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return sequence;
}

std::uint8_t ansi_colour(int ansi_number) {
    // The map holds digit characters, hence the subtraction.
    return static_cast<std::uint8_t>(screen::AnsiColourMap[ansi_number] - '0');
}

class TextLayout {
public:
    // `columns` must be above zero, as it divides here. The members are set in the order they are
    // declared, which rows_ and end_ depend on, and attribute_ must be set before fill uses it for
    // the blanks.
    TextLayout(ScreenBuffer& buffer, int columns)
        : cells_(buffer.data()),
          width_(static_cast<std::size_t>(columns)),
          rows_(buffer.size() / width_),
          end_(rows_ * width_),
          attribute_(screen::colour_code_attribute(0)) {
        fill(0, end_);
    }

    void render(std::span<const std::uint8_t> text) {
        for (std::size_t i = 0; i < text.size() && !finished_; ++i) {
            const std::uint8_t byte = text[i];
            switch (byte) {
                case 1: case 2: case 7: case 9: case 26:
                    // Dropped without taking a cell; a tab does not move the position either.
                    break;
                case screen::kColourLeadIn:
                    colour_on_line_ = true;
                    // The code byte is used up even when it selects no colour.
                    if (i + 1 < text.size()) apply_colour_code(text[++i]);
                    break;
                case 4:
                    // Hides itself and, once per line, the byte after it.
                    if (!hide_used_) {
                        hide_used_ = true;
                        ++i;
                    }
                    break;
                case 8:
                    // Erases nothing; the next character overwrites the cell. From column 0 it
                    // goes back to the end of the row above.
                    if (position_ > 0) --position_;
                    break;
                case 10:
                    line_feed();
                    break;
                case 12:
                    fill(0, end_);
                    position_ = 0;
                    break;
                case 13:
                    carriage_return();
                    break;
                case 27:
                    i = escape(text, i);
                    break;
                default:
                    store(byte);
                    break;
            }
        }
    }

    // The cursor's own row is not counted: at 80 columns, position 165 gives 2. A move back up
    // lowers the count.
    int line_count() const { return static_cast<int>(std::min(position_ / width_, rows_)); }

private:
    std::uint16_t blank() const { return static_cast<std::uint16_t>(' ' | attribute_ << 8); }

    void fill(std::size_t from, std::size_t to) { std::fill(cells_ + from, cells_ + to, blank()); }

    void store(std::uint8_t character) {
        // A line feed or cursor move can leave the position on the row just below the buffer,
        // where there is no cell to write.
        if (position_ >= end_) {
            finished_ = true;
            return;
        }
        cells_[position_++] = static_cast<std::uint16_t>(character | attribute_ << 8);
        if (position_ == end_) finished_ = true;
    }

    void line_feed() {
        // Keeps the column; only a carriage return goes back to column 0. One step below the last
        // row is allowed, so that a full buffer counts all its rows.
        if (position_ / width_ < rows_)
            position_ += width_;
        else
            finished_ = true;
    }

    void carriage_return() {
        position_ -= position_ % width_;
        // Only a line that used a colour code falls back to the default; colours set by ESC [ m
        // alone carry on to later lines.
        if (colour_on_line_) attribute_ = screen::colour_code_attribute(0);
        colour_on_line_ = false;
        hide_used_ = false;
    }

    void apply_colour_code(std::uint8_t code) {
        if (code >= 'a' && code <= 'z') code = static_cast<std::uint8_t>(code - 'a' + 'A');
        int value = code - '0';
        // Closes the gap between '9' and 'A' in the character set: 'A' is 17 - 7 = 10 and 'Z' is
        // 42 - 7 = 35.
        if (value > 9) value -= 7;
        if (value >= 0 && value <= 35) attribute_ = screen::colour_code_attribute(static_cast<std::int16_t>(value));
    }

    // `at` is the ESC; returns the index of the last byte the sequence used.
    std::size_t escape(std::span<const std::uint8_t> text, std::size_t at) {
        if (at + 1 >= text.size()) return at;
        // Any other escape is dropped together with the byte after ESC.
        if (text[at + 1] != '[') return at + 1;
        const std::size_t first = at + 2;
        for (std::size_t i = first; i < text.size(); ++i) {
            const std::uint8_t byte = text[i];
            if (is_final_character(byte)) {
                const std::string_view parameter_text(reinterpret_cast<const char*>(text.data() + first), i - first);
                execute(parse_sequence(parameter_text, byte));
                return i;
            }
            // Tested after the final character, so one in the twentieth place still counts.
            // Otherwise the collected bytes are dropped and the text resumes after them.
            if (i - first + 1 == kMaxSequenceBytes) return i;
        }
        return text.size() - 1;  // the text ended inside the sequence
    }

    void execute(const ControlSequence& sequence) {
        // Signed and wide, so that moves may run past an edge and be clamped at the end.
        std::int64_t row = static_cast<std::int64_t>(position_ / width_);
        std::int64_t column = static_cast<std::int64_t>(position_ % width_);
        std::int64_t first = sequence.parameters[0];
        std::int64_t second = sequence.parameters[1];
        switch (sequence.final_character) {
            case 'H':
            case 'f':
                // Parameters count from 1, rows and columns from 0: "5;10" goes to row 4, column
                // 9.
                row = (first == 0 ? 1 : first) - 1;
                column = (second == 0 ? 1 : second) - 1;
                break;
            case 'A': row -= first == 0 ? 1 : first; break;
            case 'B': row += first == 0 ? 1 : first; break;
            case 'C': column += first == 0 ? 1 : first; break;
            case 'D': column -= first == 0 ? 1 : first; break;
            case 's':
                saved_row_ = row;
                saved_column_ = column;
                break;
            case 'u':
                // With nothing saved yet these are -1, which the clamp turns into the top left
                // corner.
                row = saved_row_;
                column = saved_column_;
                break;
            case 'J':
                if (first == 2) {
                    fill(0, end_);
                    row = column = 0;
                }
                break;
            case 'K':
                // The row below the buffer has no cells to blank. The fill includes the cursor's
                // cell and leaves the cursor in place.
                if (static_cast<std::size_t>(row) < rows_)
                    fill(static_cast<std::size_t>(row) * width_ + static_cast<std::size_t>(column),
                         static_cast<std::size_t>(row + 1) * width_);
                break;
            case 'm':
                select_graphic_rendition(sequence);
                break;
            default:
                break;
        }
        // The row may equal rows_, as after a line feed, but the column stays inside the row, so
        // sideways moves never wrap.
        row = std::clamp<std::int64_t>(row, 0, static_cast<std::int64_t>(rows_));
        column = std::clamp<std::int64_t>(column, 0, static_cast<std::int64_t>(width_) - 1);
        position_ = static_cast<std::size_t>(row) * width_ + static_cast<std::size_t>(column);
    }

    void select_graphic_rendition(const ControlSequence& sequence) {
        // Without parameters, the zero in the first slot is applied, which resets the attribute.
        const int count = sequence.count == 0 ? 1 : sequence.count;
        for (int k = 0; k < count; ++k) {
            const int value = sequence.parameters[k];
            if (value == 0) {
                attribute_ = 0x07;
            } else if (value == 1) {
                attribute_ |= 0x08;
            } else if (value == 5) {
                attribute_ |= 0x80;
            } else if (value == 7) {
                // Swaps the two three-bit colours and keeps bits 0x88 where they are: 0x1E becomes
                // 0x69.
                attribute_ = static_cast<std::uint8_t>((attribute_ & 0x88) | (attribute_ & 0x07) << 4 |
                                                       (attribute_ >> 4 & 0x07));
            } else if (value == 8) {
                attribute_ = 0;
            } else if (value >= 30 && value <= 37) {
                // Replaces only the low three bits, so a 0x08 set earlier by 1 stays; a later 0
                // clears it.
                attribute_ = static_cast<std::uint8_t>((attribute_ & 0xF8) | ansi_colour(value - 30));
            } else if (value >= 40 && value <= 47) {
                attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ansi_colour(value - 40) << 4);
            }
        }
    }

    // Points into the caller's buffer, which must not be resized while the layout is in use.
    std::uint16_t* cells_;
    std::size_t width_;
    std::size_t rows_;
    std::size_t end_;         // rows_ x width_: the first position past the buffer
    std::size_t position_ = 0;
    std::uint8_t attribute_;
    bool colour_on_line_ = false;
    bool hide_used_ = false;
    bool finished_ = false;
    std::int64_t saved_row_ = -1;
    std::int64_t saved_column_ = -1;
};

}  // namespace

int render_message_text(ScreenBuffer& buffer, int columns, std::span<const std::uint8_t> text) {
    // Returns before the division by the width, leaving the buffer untouched.
    if (columns <= 0) return 0;
    TextLayout layout(buffer, columns);
    layout.render(text);
    return layout.line_count();
}

}  // namespace viewer
