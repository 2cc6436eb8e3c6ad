// The escape vocabulary of the program's own texts and of message texts: the
// colour codes (the lead-in byte 3 and a code character), the ANSI control
// sequences ESC [ parameters final, and graphic rendition applied to a
// display attribute.
//
// The screen writer and the message text renderer both take their bytes
// through an EscapeParser. Where the two read the same bytes differently,
// an EscapeOptions field names the difference; what a move, an erase or a
// glyph does to the screen or to the buffer stays with each of them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/terminal/ansi_colour_map.h"

namespace screen {

constexpr std::uint8_t kColourLeadIn = 3;

// 36 attributes selected by the colour codes 0-9 and A-Z.
constexpr int kColourCodeCount = 36;
extern const std::uint8_t ColourCodeTable[kColourCodeCount];

// ColourCodeTable[index]; the caller keeps the index in range.
std::uint8_t colour_code_attribute(std::int16_t index);

// The table index a code character selects: 0-9 for the digits, 10-35 for
// A-Z and a-z, 3-9 for the seven characters between 9 and A; any other
// character gives a value outside 0-35, which selects nothing.
int colour_code_index(std::uint8_t code);

// The attribute after a colour code: the table's entry for `index`, or
// `attribute` unchanged when the index selects nothing.
std::uint8_t select_colour_code(std::uint8_t attribute, int index);

using platform::AnsiColourMap;

constexpr int kMaxSequenceParameters = 10;

// ESC [ text final, with the text split into parameters.
struct ControlSequence {
    std::uint8_t final_character = 0;
    int count = 0;  // parameters given, at most kMaxSequenceParameters
    std::array<std::int16_t, kMaxSequenceParameters> parameters{};  // missing ones are 0
};

// Each ';' ends a parameter, also an empty one; a non-empty piece after the
// last ';' adds one more. A piece is read as a decimal number (leading
// blanks, a sign, digits up to the first non-digit) cut to its low 16 bits.
// Parameters past the tenth are ignored.
ControlSequence parse_control_sequence(std::string_view parameter_text, std::uint8_t final_character);

// ESC [ ... m: each parameter in order changes the attribute (no parameter
// counts as one 0).
std::uint8_t apply_graphic_rendition(std::uint8_t attribute, const ControlSequence& sequence);

struct CursorPosition {
    int column = 0;
    int row = 0;
};

enum class Erase { nothing, display, rest_of_row };

// What a control sequence does on a surface whose last column and row are
// `last`: first the erase, made at the position before the sequence, then
// the move to `position` (clamped to the surface). ESC [ s stores the
// position in `saved` and ESC [ u takes it from there; ESC [ m changes
// `attribute`.
struct SequenceEffect {
    Erase erase = Erase::nothing;
    CursorPosition position;
};
SequenceEffect execute_control_sequence(const ControlSequence& sequence, CursorPosition at, CursorPosition last,
                                        CursorPosition& saved, std::uint8_t& attribute);

// The most bytes any options let a sequence collect, the final counted.
constexpr int kLongestSequence = 40;

// Where the screen writer and the renderer read the same bytes differently.
struct EscapeOptions {
    bool colour_codes;          // byte 3 leads in a colour code; otherwise it is a glyph
    bool tab_stops;             // a tab moves to the next tab stop; otherwise it is dropped
    bool hidden_marker;         // byte 4 is dropped and, once per line, takes the byte after it along
    bool drop_transfer_marks;   // bytes 1, 2 and 26 are dropped instead of shown
    bool nul_ends_sequence;     // byte 0 ends ESC [ without action; otherwise it is collected
    int max_sequence_bytes;     // bytes after ESC [ counting the final; the one that reaches it
                                // without being a final abandons the sequence
};

// The program's own texts on the screen; the line editor and the lister turn
// the colour codes off while they show text as typed.
constexpr EscapeOptions kScreenWriterEscapes{
    .colour_codes = true,
    .tab_stops = true,
    .hidden_marker = false,
    .drop_transfer_marks = false,
    .nul_ends_sequence = false,
    .max_sequence_bytes = 40,
};
// Message texts rendered into the viewer's buffer.
constexpr EscapeOptions kMessageTextEscapes{
    .colour_codes = true,
    .tab_stops = false,
    .hidden_marker = true,
    .drop_transfer_marks = true,
    .nul_ends_sequence = true,
    .max_sequence_bytes = 20,
};

// What a byte means once the parser has seen it.
enum class EscapeAction : std::uint8_t {
    none,             // taken into a sequence or a colour code, or dropped
    glyph,            // shown as a character
    backspace,
    tab,
    line_feed,
    form_feed,
    carriage_return,
    colour_code,      // the byte is a code character: colour_code_index(byte)
    sequence,         // a control sequence is complete: sequence()
};

// The parser's state, carried from byte to byte: an unfinished sequence or a
// pending colour code continues with the next byte fed.
class EscapeParser {
public:
    EscapeAction feed(std::uint8_t byte, const EscapeOptions& options) {
        // Every byte that means something of its own lies below 0x20; the rest
        // of a text goes by here without a call.
        if (phase_ == Phase::normal && byte >= 0x20) return EscapeAction::glyph;
        return feed_special(byte, options);
    }

    // The sequence completed by the last feed that returned `sequence`.
    const ControlSequence& sequence() const { return sequence_; }

    // Nothing pending: the next byte is read on its own.
    bool idle() const { return phase_ == Phase::normal; }

private:
    enum class Phase : std::uint8_t { normal, after_escape, in_sequence, after_lead_in, hiding };

    EscapeAction feed_special(std::uint8_t byte, const EscapeOptions& options);
    EscapeAction read_plain(std::uint8_t byte, const EscapeOptions& options);
    EscapeAction collect(std::uint8_t byte, const EscapeOptions& options);

    Phase phase_ = Phase::normal;
    bool hide_used_ = false;  // a byte 4 has hidden a byte since the last CR
    int length_ = 0;
    std::array<char, kLongestSequence> collected_{};
    ControlSequence sequence_;
};

}  // namespace screen
