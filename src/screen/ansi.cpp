/*
 * Interprets text that carries ANSI control sequences and two-byte colour codes. EscapeParser
 * takes one byte at a time, keeps its phase between calls and answers with an action; when a final
 * character arrives, the collected parameter text is parsed into sequence_.
 * execute_control_sequence then works out the new cursor position, the attribute and what to
 * erase, without drawing anything. Bytes must be fed in order through the same parser, since a
 * sequence may be spread over many calls.
 */
#include "screen/ansi.h"

#include <algorithm>
#include <cstring>

#include "platform/system/ascii_case.h"

namespace screen {

// Each entry is a display attribute: foreground in bits 0-2, intensity in bit 3, background in
// bits 4-6, blink in bit 7. Code 4 is 0x1F, intense colour 7 on background 1. The order has to
// match colour_code_index.
const std::uint8_t ColourCodeTable[kColourCodeCount] = {
    0x07, 0x0B, 0x0E, 0x05, 0x1F, 0x0A, 0x0C, 0x09, 0x06, 0x03,  // 0-9
    0x02, 0x0D, 0x4F, 0x4E, 0x43, 0x47, 0x21, 0xE4, 0xE1, 0x1E,  // A-J
    0x13, 0x17, 0x5F, 0x30, 0x70, 0x74, 0x71, 0x7F, 0x7C, 0x79,  // K-T
    0x0F, 0x40, 0x10, 0x50, 0x2F, 0x3F,                          // U-Z
};

// collect cuts any limit down to kLongestSequence, the most its buffer is used for; a larger limit
// in these options would silently not apply.
static_assert(kScreenWriterEscapes.max_sequence_bytes <= kLongestSequence);
static_assert(kMessageTextEscapes.max_sequence_bytes <= kLongestSequence);

namespace {

// Case counts, and these are the characters execute_control_sequence handles. Any other letter
// does not end a sequence but is collected as parameter text, so a new command has to be added in
// both places.
constexpr std::string_view kFinalCharacters = "HfABCDsuJKm";

// Looked up for every byte of a sequence, so a table rather than a search.
constexpr std::array<bool, 256> final_character_table() {
    std::array<bool, 256> table{};
    for (const char c : kFinalCharacters) table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr std::array<bool, 256> kIsFinal = final_character_table();

bool is_final(std::uint8_t byte) { return kIsFinal[byte]; }

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// As atoi reads it, but in 16 bits all the way: however many digits, only
// the low 16 bits of the number count, and nothing overflows.
std::int16_t read_parameter(std::string_view piece) {
    // Reading stops at the first byte that is no digit, so "?25" gives 0. "65537" wraps to 1, and
    // "40000" comes out as -25536.
    std::size_t i = 0;
    while (i < piece.size() && is_blank(piece[i])) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    std::uint16_t value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
        value = static_cast<std::uint16_t>(value * 10 + (piece[i] - '0'));
    if (negative) value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

std::uint8_t with_foreground(std::uint8_t attribute, int ansi_colour) {
    // The mask 0xF8 keeps background, intensity and blink, so a colour change does not undo an
    // earlier 1 or 5.
    return static_cast<std::uint8_t>((attribute & 0xF8) | platform::display_colour_of_ansi(ansi_colour));
}

std::uint8_t with_background(std::uint8_t attribute, int ansi_colour) {
    return static_cast<std::uint8_t>((attribute & 0x8F) | platform::display_colour_of_ansi(ansi_colour) << 4);
}

// Foreground and background change places; intensity and blink stay.
std::uint8_t reversed(std::uint8_t attribute) {
    // For example 0x1E, intense 6 on 1, becomes 0x69, intense 1 on 6.
    return static_cast<std::uint8_t>((attribute & 0x88) | (attribute & 0x07) << 4 | (attribute >> 4 & 0x07));
}

}  // namespace

// The index must lie in 0 to kColourCodeCount - 1; select_colour_code is the variant that accepts
// any index.
std::uint8_t colour_code_attribute(std::int16_t index) { return ColourCodeTable[index]; }

int colour_code_index(std::uint8_t code) {
    int value = platform::ascii_upper(static_cast<int>(code)) - '0';
    // Closes the gap of seven characters between '9' and 'A': 'A' is 17 before this and 10 after,
    // and 'Z' ends at 35. Bytes below '0' come out negative, which select_colour_code ignores.
    if (value > 9) value -= 7;
    return value;
}

std::uint8_t select_colour_code(std::uint8_t attribute, int index) {
    if (index < 0 || index >= kColourCodeCount) return attribute;
    return ColourCodeTable[index];
}

ControlSequence parse_control_sequence(std::string_view parameter_text, std::uint8_t final_character) {
    ControlSequence sequence;
    sequence.final_character = final_character;
    std::size_t start = 0;
    // An empty piece between semicolons counts as 0, so "5;;7" gives 5, 0, 7. A semicolon at the
    // very end adds nothing, and empty text leaves the count at 0.
    while (start < parameter_text.size()) {
        const std::size_t end = parameter_text.find(';', start);
        const std::string_view piece =
            parameter_text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Parameters beyond the maximum are still stepped over, but dropped.
        if (sequence.count < kMaxSequenceParameters)
            sequence.parameters[static_cast<std::size_t>(sequence.count++)] = read_parameter(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return sequence;
}

std::uint8_t apply_graphic_rendition(std::uint8_t attribute, const ControlSequence& sequence) {
    // Without parameters the loop still runs once, on the value parameters[0] starts with.
    const int count = sequence.count == 0 ? 1 : sequence.count;
    // Parameters act from left to right on the result so far: "0;1" ends as 0x0F, but "1;0" as
    // 0x07. Values not listed change nothing.
    for (int k = 0; k < count; ++k) {
        const int value = sequence.parameters[static_cast<std::size_t>(k)];
        if (value == 0) {
            attribute = 0x07;
        } else if (value == 1) {
            attribute |= 0x08;
        } else if (value == 5) {
            attribute |= 0x80;
        } else if (value == 7) {
            attribute = reversed(attribute);
        } else if (value == 8) {
            // Black on black, which hides the text; a colour later in the same sequence can make
            // it visible again.
            attribute = 0;
        } else if (value >= 30 && value <= 37) {
            attribute = with_foreground(attribute, value - 30);
        } else if (value >= 40 && value <= 47) {
            attribute = with_background(attribute, value - 40);
        }
    }
    return attribute;
}

SequenceEffect execute_control_sequence(const ControlSequence& sequence, CursorPosition at, CursorPosition last,
                                        CursorPosition& saved, std::uint8_t& attribute) {
    // Starts from the present position, so sequences that do not move the cursor hand it back,
    // limited to the screen like the rest.
    SequenceEffect effect{Erase::nothing, at};
    int& column = effect.position.column;
    int& row = effect.position.row;
    const int first = sequence.parameters[0];
    const int second = sequence.parameters[1];
    // A count of 0 means one step. A negative count is kept and moves the other way.
    const int steps = first == 0 ? 1 : first;
    switch (sequence.final_character) {
        case 'H':
        case 'f':
            // Sequences count from 1, positions here from 0: "12;40" is row 11, column 39, and 0
            // is taken as 1.
            row = (first == 0 ? 1 : first) - 1;
            column = (second == 0 ? 1 : second) - 1;
            break;
        case 'A': row -= steps; break;
        case 'B': row += steps; break;
        case 'C': column += steps; break;
        case 'D': column -= steps; break;
        case 'J':
            // Only parameter 2 erases the display, and it also homes the cursor; other values of J
            // do nothing.
            if (first == 2) {
                effect.erase = Erase::display;
                column = row = 0;
            }
            break;
        case 'K': effect.erase = Erase::rest_of_row; break;
        case 's': saved = at; break;
        case 'u': effect.position = saved; break;
        case 'm': attribute = apply_graphic_rendition(attribute, sequence); break;
        default: break;
    }
    // Parameters are 16-bit, so the sums stay far inside an int.
    column = std::clamp(column, 0, last.column);
    // The only place where positions are limited, so the cases above may overshoot freely. It also
    // covers a saved position that lies outside the present screen.
    row = std::clamp(row, 0, last.row);
    return effect;
}

// Any phase but normal claims the byte, whatever it is; read_plain sees a byte only when nothing
// is pending.
EscapeAction EscapeParser::feed_special(std::uint8_t byte, const EscapeOptions& options) {
    switch (phase_) {
        case Phase::in_sequence: return collect(byte, options);
        case Phase::after_escape:
            // Any byte but '[' is dropped together with the ESC.
            if (byte == '[') {
                phase_ = Phase::in_sequence;
                length_ = 0;
            } else {
                phase_ = Phase::normal;
            }
            return EscapeAction::none;
        case Phase::after_lead_in:
            phase_ = Phase::normal;
            // The byte itself is the code. It is not checked here, so the caller has to look it
            // up.
            return EscapeAction::colour_code;
        case Phase::hiding:
            phase_ = Phase::normal;
            return EscapeAction::none;
        case Phase::normal: break;
    }
    return read_plain(byte, options);
}

EscapeAction EscapeParser::read_plain(std::uint8_t byte, const EscapeOptions& options) {
    switch (byte) {
        case 1:
        case 2:
        case 26:
            return options.drop_transfer_marks ? EscapeAction::none : EscapeAction::glyph;
        case kColourLeadIn:
            if (!options.colour_codes) return EscapeAction::glyph;
            phase_ = Phase::after_lead_in;
            return EscapeAction::none;
        case 4:
            if (!options.hidden_marker) return EscapeAction::glyph;
            // Only the first marker since the last carriage return hides the byte after it; later
            // ones on the line are dropped alone, and what follows them is shown.
            if (!hide_used_) {
                hide_used_ = true;
                phase_ = Phase::hiding;
            }
            return EscapeAction::none;
        case 7: return EscapeAction::none;  // no bell
        case 8: return EscapeAction::backspace;
        case 9: return options.tab_stops ? EscapeAction::tab : EscapeAction::none;
        case 10: return EscapeAction::line_feed;
        case 12: return EscapeAction::form_feed;
        case 13:
            hide_used_ = false;
            return EscapeAction::carriage_return;
        case 27:
            phase_ = Phase::after_escape;
            return EscapeAction::none;
        default: return EscapeAction::glyph;
    }
}

EscapeAction EscapeParser::collect(std::uint8_t byte, const EscapeOptions& options) {
    // Tested before the length, so a sequence that has used up its room can still be ended by a
    // final character.
    if (is_final(byte)) {
        // The final character ends the parameter text; it is not part of it.
        phase_ = Phase::normal;
        sequence_ = parse_control_sequence(std::string_view(collected_.data(), static_cast<std::size_t>(length_)),
                                           byte);
        return EscapeAction::sequence;
    }
    const int limit = std::min(options.max_sequence_bytes, kLongestSequence);
    // With a limit of 10, nine parameter bytes fit; a tenth that is not final drops the sequence
    // and itself, and the bytes after it are read as plain text again.
    if ((byte == 0 && options.nul_ends_sequence) || length_ + 1 >= limit) {
        phase_ = Phase::normal;
        return EscapeAction::none;
    }
    // Every other byte is kept, even ESC or a line break, so neither of them starts anything new
    // inside a sequence.
    collected_[static_cast<std::size_t>(length_++)] = static_cast<char>(byte);
    return EscapeAction::none;
}

}  // namespace screen
