// The character interpreter behind screen_putc: what the bytes of the
// program's texts do on the screen. The parsing of control characters,
// control sequences and colour codes is the shared one (ansi.h).
#include "screen/screen_interpreter.h"

#include "screen/writer_state.h"

namespace screen {

namespace {

// Built anew for each byte, so a change of colour_codes_enabled counts from the next byte on.
EscapeOptions writer_options() {
    EscapeOptions options = kScreenWriterEscapes;
    options.colour_codes = writer.colour_codes_enabled != 0;
    return options;
}

// Scrolls by the full number of rows, 25 when max_row() is 24.
void blank_screen_and_home() {
    scroll_screen(static_cast<std::int16_t>(writer.max_row() + 1));
    writer.column = 0;
    writer.row = 0;
}

void execute(const ControlSequence& sequence) {
    CursorPosition saved{writer.saved_column, writer.saved_row};
    const SequenceEffect effect = execute_control_sequence(sequence, {writer.column, writer.row},
                                                           {writer.max_column(), writer.max_row()}, saved,
                                                           writer.attribute);
    // Erasing comes before the new position is stored, because clearing the rest of a row starts
    // from the old one. The home position set by a display erase is then replaced by the effect's.
    switch (effect.erase) {
        case Erase::display: blank_screen_and_home(); break;
        case Erase::rest_of_row: clear_to_eol(writer.row, writer.column); break;
        case Erase::nothing: break;
    }
    writer.saved_column = static_cast<std::int16_t>(saved.column);
    writer.saved_row = static_cast<std::int16_t>(saved.row);
    writer.column = static_cast<std::int16_t>(effect.position.column);
    writer.row = static_cast<std::int16_t>(effect.position.row);
}

// The wrap happens as soon as the last column is filled, not when the next glyph arrives.
void write_glyph(std::uint8_t byte) {
    put_cell(writer.column, writer.row, byte);
    if (writer.column + 1 > writer.max_column()) {
        writer.column = writer.left_margin;
        line_feed();
    } else {
        ++writer.column;
    }
}

// Only moves, erasing nothing. From column 0 it goes to the last column of the row above, or of
// the same row when that is row 0.
void backspace() {
    if (writer.column == 0) {
        writer.column = writer.max_column();
        if (writer.row != 0) --writer.row;
    } else {
        --writer.column;
    }
}

void tab() {
    // The stops are columns 4, 9, 14 and so on: from column 0 the phase is 1 and four blanks
    // follow, from column 4 it is 0 and five follow. The blanks overwrite cells and wrap like
    // other text.
    const int phase = ((writer.column + 1) % 5 + 5) % 5;  // stays 0-4 left of the screen too
    for (int i = 5 - phase; i > 0; --i) screen_putc(' ');
}

}  // namespace

void screen_putc(std::uint8_t byte) {
    // The parser's state lives in writer.escape, so a control sequence may be spread over several
    // calls.
    switch (writer.escape.feed(byte, writer_options())) {
        case EscapeAction::none: break;
        case EscapeAction::glyph: write_glyph(byte); break;
        case EscapeAction::backspace: backspace(); break;
        case EscapeAction::tab: tab(); break;
        case EscapeAction::line_feed: line_feed(); break;
        case EscapeAction::form_feed: blank_screen_and_home(); break;
        case EscapeAction::carriage_return: writer.column = writer.left_margin; break;
        case EscapeAction::colour_code: set_colour_code(static_cast<std::int16_t>(colour_code_index(byte))); break;
        case EscapeAction::sequence: execute(writer.escape.sequence()); break;
    }
}

}  // namespace screen
