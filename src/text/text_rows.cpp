#include "text/text_rows.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/terminal/cp437.h"
#include "screen/ansi.h"
#include "screen/text_renderer.h"

namespace text {

namespace {

constexpr std::uint8_t kBlank = ' ';

// Cells whose glyph is a blank (the space, and bytes 0 and 255, which show as
// one) count as blanks at the end of a row.
const std::array<bool, 256>& blank_glyphs() {
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> blank{};
        for (int byte = 0; byte < 256; ++byte)
            blank[static_cast<std::size_t>(byte)] = platform::cp437_to_unicode(static_cast<std::uint8_t>(byte)) == U' ';
        return blank;
    }();
    return table;
}

bool plain_ascii(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }

// The control bytes that a message text drops on their own, with no effect
// on what follows, as the escape parser reads them.
bool dropped_alone(std::uint8_t byte) {
    static const std::array<bool, 0x20> table = [] {
        std::array<bool, 0x20> dropped{};
        for (std::uint8_t b = 0; b < 0x20; ++b) {
            screen::EscapeParser parser;
            dropped[b] = parser.feed(b, screen::kMessageTextEscapes) == screen::EscapeAction::none && parser.idle();
        }
        return dropped;
    }();
    return byte < 0x20 && table[byte];
}

// The length of the run of printable ASCII bytes at `from`, many bytes at a
// time: most of a message is such runs between a few control bytes.
#if defined(__SSE2__)
constexpr int kBlock = 16;

// One bit for each byte of the block that is not printable ASCII. As signed
// bytes, everything from 0x80 on is below 0x20 too.
inline int special_bytes(__m128i x) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F))));
}
#else
constexpr int kBlock = 0;
#endif

std::size_t plain_run(const std::uint8_t* from, const std::uint8_t* end) {
    const std::uint8_t* p = from;
#if defined(__SSE2__)
    while (end - p >= kBlock) {
        const int special = special_bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (special != 0) return static_cast<std::size_t>(p - from) + static_cast<std::size_t>(__builtin_ctz(special));
        p += kBlock;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, sizeof x);
        const std::uint64_t below_space = (x - kOnes * 0x20) & ~x & kHighBits;  // exact for "some byte < 0x20"
        const std::uint64_t delete_byte = ((x ^ (kOnes * 0x7F)) - kOnes) & ~(x ^ (kOnes * 0x7F)) & kHighBits;
        if ((below_space | delete_byte | (x & kHighBits)) != 0) break;
        p += 8;
    }
    while (p < end && plain_ascii(*p)) ++p;
    return static_cast<std::size_t>(p - from);
}

// Appends rows to a TextRows and, at the end, leaves out the blank rows after
// the last one with a character.
class RowAppender {
public:
    explicit RowAppender(TextRows& rows) : rows_(rows) { rows_.clear(); }

    void add(const std::uint8_t* cells, std::size_t count) {
        const auto& blank = blank_glyphs();
        while (count > 0 && blank[cells[count - 1]]) --count;
        std::string& text = rows_.text;
        for (std::size_t i = 0; i < count;) {
            std::size_t j = i;
            while (j < count && plain_ascii(cells[j])) ++j;
            text.append(reinterpret_cast<const char*>(cells + i), j - i);
            if (j < count) text += platform::cp437_to_utf8(cells[j++]);
            i = j;
        }
        text += '\n';
        rows_.starts.push_back(static_cast<std::uint32_t>(text.size()));
        if (count > 0) {
            kept_text_ = text.size();
            kept_rows_ = rows_.starts.size();
        }
    }

    void add_blank() {
        rows_.text += '\n';
        rows_.starts.push_back(static_cast<std::uint32_t>(rows_.text.size()));
    }

    void finish() {
        rows_.text.resize(kept_text_);
        rows_.starts.resize(kept_rows_);
    }

private:
    TextRows& rows_;
    std::size_t kept_text_ = 0;
    std::size_t kept_rows_ = 1;
};

// The renderer's walk through a text, keeping only the row being written:
// rows it has left are final as long as the write position never goes back
// to them.
class Projection {
public:
    Projection(int columns, int buffer_rows, TextRows& rows)
        : width_(columns), rows_(buffer_rows), cells_(static_cast<std::size_t>(columns), kBlank), out_(rows) {}

    bool run(std::span<const std::uint8_t> text) {
        const std::uint8_t* p = text.data();
        const std::uint8_t* const end = p + text.size();
        while (p < end && !finished_) {
            if (parser_.idle()) {
                const std::size_t run = plain_run(p, end);
                if (run > 0) {
                    store_run(p, run);
                    p += run;
                    continue;
                }
            }
            if (!take(*p++)) return false;
        }
        if (row_ < rows_) out_.add(cells_.data(), static_cast<std::size_t>(length_));
        out_.finish();
        return true;
    }

private:
    // Returns false when the text goes back to a row already left.
    bool take(std::uint8_t byte) {
        switch (parser_.feed(byte, screen::kMessageTextEscapes)) {
            case screen::EscapeAction::none:
            case screen::EscapeAction::tab:
            case screen::EscapeAction::colour_code: return true;
            case screen::EscapeAction::glyph: store_run(&byte, 1); return true;
            case screen::EscapeAction::backspace:
                if (column_ > 0) {
                    --column_;
                    return true;
                }
                return row_ == 0;  // from column 0 it goes to the row above
            case screen::EscapeAction::line_feed:
                if (row_ < rows_)
                    next_rows(row_ + 1);
                else
                    finished_ = true;
                return true;
            case screen::EscapeAction::form_feed:
                if (row_ != 0) return false;
                clear_row(0);
                column_ = 0;
                return true;
            case screen::EscapeAction::carriage_return: column_ = 0; return true;
            case screen::EscapeAction::sequence: return execute(parser_.sequence());
        }
        return true;
    }

    bool execute(const screen::ControlSequence& sequence) {
        const screen::CursorPosition at{column_, row_};
        const screen::SequenceEffect effect =
            screen::execute_control_sequence(sequence, at, {width_ - 1, rows_}, saved_, attribute_);
        switch (effect.erase) {
            case screen::Erase::display:
                if (row_ != 0) return false;
                clear_row(0);
                break;
            case screen::Erase::rest_of_row:
                if (row_ < rows_) clear_row(column_);
                break;
            case screen::Erase::nothing: break;
        }
        if (effect.position.row < row_) return false;
        if (effect.position.row > row_) next_rows(effect.position.row);
        column_ = effect.position.column;
        return true;
    }

    void store_run(const std::uint8_t* bytes, std::size_t count) {
        while (count > 0) {
            if (row_ >= rows_) {
                finished_ = true;
                return;
            }
            const std::size_t room = static_cast<std::size_t>(width_ - column_);
            const std::size_t now = std::min(room, count);
            std::memcpy(cells_.data() + column_, bytes, now);
            column_ += static_cast<int>(now);
            length_ = std::max(length_, column_);
            bytes += now;
            count -= now;
            if (column_ == width_) {
                // The line wraps at the cell boundary; the buffer ends after its last cell.
                column_ = 0;
                next_rows(row_ + 1);
                if (row_ == rows_) finished_ = true;
            }
        }
    }

    // Leaves the current row for row `target` (below it; at most rows_, the
    // row past the buffer's end), in the same column.
    void next_rows(int target) {
        if (row_ < rows_) out_.add(cells_.data(), static_cast<std::size_t>(length_));
        for (int row = row_ + 1; row < target && row < rows_; ++row) out_.add_blank();
        clear_row(0);
        row_ = target;
    }

    void clear_row(int from) {
        if (from >= length_) return;
        std::fill(cells_.begin() + from, cells_.begin() + length_, kBlank);
        length_ = from;
    }

    const int width_;
    const int rows_;                   // rows of the buffer; row rows_ is past its end
    std::vector<std::uint8_t> cells_;  // the row being written; blanks from length_ on
    int length_ = 0;
    int column_ = 0;
    int row_ = 0;
    bool finished_ = false;
    screen::EscapeParser parser_;
    screen::CursorPosition saved_;
    std::uint8_t attribute_ = 0;  // followed for the sequences' sake; colours do not matter here
    RowAppender out_;
};

// Texts of printable ASCII in lines ended by CR LF, shorter than a row,
// coloured only by colour codes and ESC [ ... m, are by far the most common:
// their rows are their lines without the colours, taken in one pass.
// Returns false for anything else (the rows are then unfinished).
bool simple_rows(std::span<const std::uint8_t> text, int columns, int buffer_rows, TextRows& rows) {
    // Bytes after ESC [ that the parser collects before the final, at most.
    constexpr int kLongestParameters = screen::kMessageTextEscapes.max_sequence_bytes - 1;
    // Room for the last row's '\n' and for whole blocks copied ahead.
    rows.text.resize(text.size() + 1 + kBlock);
    rows.starts.assign(1, 0);
    char* const out = rows.text.data();
    std::size_t written = 0;
    std::size_t kept_text = 0, kept_rows = 1;   // up to the last row with a character
    int column = 0;
    auto end_row = [&] {
        while (written > rows.starts.back() && out[written - 1] == ' ') --written;
        const bool blank = written == rows.starts.back();
        out[written++] = '\n';
        rows.starts.push_back(static_cast<std::uint32_t>(written));
        if (!blank) {
            kept_text = written;
            kept_rows = rows.starts.size();
        }
        column = 0;
    };

    const std::uint8_t* p = text.data();
    const std::uint8_t* const end = p + text.size();
    while (p < end) {
#if defined(__SSE2__)
        // A block is copied whole and then taken as far as its plain bytes go.
        if (end - p >= kBlock) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), x);
            const int special = special_bytes(x);
            const int run = special == 0 ? kBlock : __builtin_ctz(special);
            column += run;
            if (column >= columns) return false;  // wraps
            written += static_cast<std::size_t>(run);
            p += run;
            if (run == kBlock) continue;
        }
#endif
        const std::size_t run = plain_run(p, end);
        if (run > 0) {
            column += static_cast<int>(run);
            if (column >= columns) return false;  // wraps
            std::memcpy(out + written, p, run);
            written += run;
            p += run;
            continue;
        }
        switch (*p) {
            case 27: {
                if (end - p < 2 || p[1] != '[') return false;
                const std::uint8_t* q = p + 2;
                int length = 0;
                while (q < end && length < kLongestParameters && ((*q >= '0' && *q <= '9') || *q == ';')) {
                    ++q;
                    ++length;
                }
                if (q == end || *q != 'm') return false;
                p = q + 1;  // colours only
                break;
            }
            case screen::kColourLeadIn: p += end - p >= 2 ? 2 : 1; break;
            case 13:
                if (end - p >= 2 && p[1] == 10) {
                    end_row();
                    if (static_cast<int>(rows.starts.size()) > buffer_rows) return false;  // runs past the buffer
                    p += 2;
                } else if (end - p == 1) {
                    ++p;
                } else {
                    return false;
                }
                break;
            default:
                if (!dropped_alone(*p)) return false;
                ++p;
                break;
        }
    }
    if (written > rows.starts.back()) end_row();
    rows.text.resize(kept_text);
    rows.starts.resize(kept_rows);
    return true;
}

}  // namespace

void rows_from_buffer(const ScreenBuffer& buffer, int columns, TextRows& rows) {
    RowAppender out(rows);
    if (columns <= 0) return;
    const std::size_t width = static_cast<std::size_t>(columns);
    std::vector<std::uint8_t> cells(width);
    for (std::size_t start = 0; start + width <= buffer.size(); start += width) {
        for (std::size_t c = 0; c < width; ++c) cells[c] = static_cast<std::uint8_t>(buffer[start + c] & 0xFF);
        out.add(cells.data(), width);
    }
    out.finish();
}

bool project_text_rows(std::span<const std::uint8_t> text, int columns, int buffer_rows, TextRows& rows) {
    if (columns <= 0) {
        rows.clear();
        return true;
    }
    if (simple_rows(text, columns, buffer_rows, rows)) return true;
    return Projection(columns, std::max(buffer_rows, 0), rows).run(text);
}

void lay_out_text_rows(std::span<const std::uint8_t> text, int columns, int buffer_rows, ScreenBuffer& scratch,
                       TextRows& rows) {
    if (project_text_rows(text, columns, buffer_rows, rows)) return;
    const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(buffer_rows);
    if (scratch.size() != cells) scratch.assign(cells, 0);
    screen::render_message_text(scratch, columns, text);
    rows_from_buffer(scratch, columns, rows);
}

}  // namespace text
