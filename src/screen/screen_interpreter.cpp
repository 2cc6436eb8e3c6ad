// The character interpreter behind screen_putc: control characters, the
// ANSI control sequences ESC [ ... final, and the colour codes (byte 3 + code).
#include <cstring>

#include "screen/screen_writer.h"

namespace screen {

namespace {

enum ParseState : std::int16_t {
    normal = 0,
    after_escape = 1,
    in_sequence = 2,
    after_lead_in = 3,
};

constexpr char kFinalCharacters[] = "HfABCDsuJKm";
constexpr int kMaxParameters = 10;
// `sequence` holds 40 bytes with its terminator; a sequence that grows longer
// before its final character is abandoned.
constexpr int kMaxCollected = static_cast<int>(sizeof(ScreenWriter::sequence)) - 1;
// Only the first 9 characters of a parameter are read, which keeps the
// number inside 32 bits before it is cut to 16.
constexpr int kMaxParameterText = 9;

struct Parameters {
    std::int16_t value[kMaxParameters] = {};
    int count = 0;
};

bool is_final(std::uint8_t byte) {
    return byte != 0 && std::strchr(kFinalCharacters, byte) != nullptr;
}

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal number as atoi reads it, from at most the first 9 characters of
// [text, end), cut to its low 16 bits.
std::int16_t read_number(const char* text, const char* end) {
    if (end - text > kMaxParameterText) end = text + kMaxParameterText;
    while (text < end && is_blank(*text)) ++text;
    bool negative = false;
    if (text < end && (*text == '+' || *text == '-')) negative = *text++ == '-';
    long value = 0;
    while (text < end && *text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
    return static_cast<std::int16_t>(negative ? -value : value);
}

Parameters parse_parameters(const char* text) {
    Parameters p;
    const char* piece = text;
    for (;;) {
        const char* semicolon = std::strchr(piece, ';');
        const char* end = semicolon != nullptr ? semicolon : piece + std::strlen(piece);
        // A piece ended by ';' always counts, even empty; the last only when not empty.
        if (semicolon == nullptr && end == piece) break;
        if (p.count < kMaxParameters) p.value[p.count++] = read_number(piece, end);
        if (semicolon == nullptr) break;
        piece = semicolon + 1;
    }
    return p;
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

std::uint8_t ansi_colour(int n) { return static_cast<std::uint8_t>(AnsiColourMap[n] - '0'); }

void select_graphic_rendition(Parameters p) {
    if (p.count == 0) {
        p.count = 1;
        p.value[0] = 0;
    }
    for (int i = 0; i < p.count; ++i) {
        const int v = p.value[i];
        std::uint8_t& a = writer.attribute;
        if (v == 0) {
            a = 0x07;
        } else if (v == 1) {
            a |= 0x08;
        } else if (v == 5) {
            a |= 0x80;
        } else if (v == 7) {
            a = static_cast<std::uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
        } else if (v == 8) {
            a = 0;
        } else if (v >= 30 && v <= 37) {
            a = static_cast<std::uint8_t>((a & 0xF8) | ansi_colour(v - 30));
        } else if (v >= 40 && v <= 47) {
            a = static_cast<std::uint8_t>((a & 0x8F) | (ansi_colour(v - 40) << 4));
        }
    }
}

void blank_screen_and_home() {
    scroll_screen(static_cast<std::int16_t>(writer.max_row + 1));
    writer.column = 0;
    writer.row = 0;
}

void execute_sequence(std::uint8_t final_character) {
    Parameters p = parse_parameters(writer.sequence);
    int column = writer.column;
    int row = writer.row;
    const int p1 = p.value[0];
    const int p2 = p.value[1];
    const int steps = p1 == 0 ? 1 : p1;
    switch (final_character) {
        case 'H':
        case 'f':
            column = p2 - 1;
            row = p1 - 1;
            break;
        case 'A': row -= steps; break;
        case 'B': row += steps; break;
        case 'C': column += steps; break;
        case 'D': column -= steps; break;
        case 'J':
            if (p1 == 2) {
                blank_screen_and_home();
                column = row = 0;
            }
            break;
        case 'K': clear_to_eol(writer.row, writer.column); break;
        case 's':
            writer.saved_column = writer.column;
            writer.saved_row = writer.row;
            break;
        case 'u':
            column = writer.saved_column;
            row = writer.saved_row;
            break;
        case 'm': select_graphic_rendition(p); break;
    }
    // Clamped in full width before narrowing, so a large step cannot wrap around.
    writer.column = static_cast<std::int16_t>(clamp(column, 0, writer.max_column));
    writer.row = static_cast<std::int16_t>(clamp(row, 0, writer.max_row));
    writer.sequence_length = 0;
}

void end_sequence() {
    writer.parse_state = normal;
    writer.sequence_length = 0;
    writer.sequence[0] = '\0';
}

void collect_sequence_byte(std::uint8_t byte) {
    if (is_final(byte)) {
        // The final character ends the collected text; it is not kept in it.
        writer.sequence[writer.sequence_length] = '\0';
        writer.parse_state = normal;
        execute_sequence(byte);
        return;
    }
    if (writer.sequence_length >= kMaxCollected) {
        end_sequence();
        return;
    }
    writer.sequence[writer.sequence_length++] = static_cast<char>(byte);
    writer.sequence[writer.sequence_length] = '\0';
}

void take_colour_code(std::uint8_t code) {
    writer.parse_state = normal;
    if (code >= 'a' && code <= 'z') code = static_cast<std::uint8_t>(code - 'a' + 'A');
    int v = code - 48;
    if (v > 9) v -= 7;
    set_colour_code(static_cast<std::int16_t>(v));
}

void write_glyph(std::uint8_t byte) {
    put_cell(writer.column, writer.row, byte);
    if (writer.column + 1 > writer.max_column) {
        writer.column = writer.left_margin;
        line_feed();
    } else {
        ++writer.column;
    }
}

void backspace() {
    if (writer.column == 0) {
        writer.column = writer.max_column;
        if (writer.row != 0) --writer.row;
    } else {
        --writer.column;
    }
}

void tab() {
    const int phase = ((writer.column + 1) % 5 + 5) % 5;  // stays 0-4 left of the screen too
    for (int i = 5 - phase; i > 0; --i) screen_putc(' ');
}

void interpret_plain(std::uint8_t byte) {
    switch (byte) {
        case kColourLeadIn:
            if (writer.colour_codes_enabled != 0)
                writer.parse_state = after_lead_in;
            else
                write_glyph(byte);
            break;
        case 7: break;
        case 8: backspace(); break;
        case 9: tab(); break;
        case 10: line_feed(); break;
        case 12: blank_screen_and_home(); break;
        case 13: writer.column = writer.left_margin; break;
        case 27: writer.parse_state = after_escape; break;
        default: write_glyph(byte); break;
    }
}

}  // namespace

void screen_putc(std::uint8_t byte) {
    switch (writer.parse_state) {
        case in_sequence: collect_sequence_byte(byte); break;
        case after_escape:
            if (byte == '[') {
                writer.parse_state = in_sequence;
                writer.sequence_length = 0;
                writer.sequence[0] = '\0';
            } else {
                writer.parse_state = normal;
            }
            break;
        case after_lead_in: take_colour_code(byte); break;
        default: interpret_plain(byte); break;
    }
}

}  // namespace screen
