/*
 * Edits one line of text in a fixed-width field and writes the result back into the caller's
 * buffer. edit_line_accepted runs the loop: it draws the field, places the cursor, waits for a key
 * or mouse event and hands it to a LineEditor, which holds the text, the cursor and the insert
 * mode. Enter and Esc end the loop, Esc after putting the entry text back. Colour codes are off in
 * the writer until the loop is over.
 */
#include "screen/line_editor.h"

#include <cstring>
#include <string>

#include "platform/system/ascii_case.h"
#include "platform/terminal/console.h"
#include "screen/keyboard.h"
#include "screen/screen_writer.h"
#include "screen/text_fields.h"

namespace screen {

namespace {

constexpr std::uint8_t kFieldAttribute = 0x70;  // black on light grey
constexpr char kFillCharacter = '\xB0';          // the light shade of the empty part
constexpr std::uint16_t kLongestField = 81;

// The cursor may stand past the end of the text, in the empty part. It equals length_ only behind
// a full text, on entry or after End.
class LineEditor {
public:
    LineEditor(std::uint16_t length, const char* entry_text, bool upper)
        : length_(length), upper_(upper), text_(entry_text) {
        // Done before the copy to saved_, so Esc gives back the upper-case form too.
        if (upper_) text_ = platform::ascii_upper(text_);
        saved_ = text_;
        cursor_ = static_cast<int>(text_.size());
    }

    const std::string& text() const { return text_; }
    int cursor() const { return cursor_; }
    bool insert_mode() const { return insert_mode_; }
    bool done() const { return done_; }

    void take(KeyCode key) {
        switch (key) {
            case key::home: cursor_ = 0; break;
            case key::end: cursor_ = size(); break;
            case key::left:
                if (cursor_ > 0) --cursor_;
                break;
            case key::right:
                if (cursor_ < length_ - 1) ++cursor_;  // into the empty part, up to the last cell
                break;
            case key::del:
                if (cursor_ < size()) text_.erase(cursor_, 1);
                break;
            case key::backspace: backspace(); break;
            case key::ctrl_y:
                text_.clear();
                cursor_ = 0;
                break;
            case key::esc:
                text_ = saved_;
                done_ = true;
                break;
            case key::enter: done_ = true; break;
            case key::insert:
                insert_mode_ = !insert_mode_;
                show_cursor_shape();
                break;
            default:
                if (key >= 32 && key <= 255) type(static_cast<char>(key));
                break;
        }
        // Cleared after type() has read it. Any key counts, even an ignored one: after Left or
        // Insert, typing edits the entry text instead of replacing it.
        first_key_ = false;
    }

    // A click on a cell of the field puts the cursor there, as the cursor keys
    // move it.
    void take_click(int cell) {
        cursor_ = cell;
        first_key_ = false;
    }

    void show_cursor_shape() const {
        platform::console().set_cursor_shape(insert_mode_ ? platform::CursorShape::normal
                                                          : platform::CursorShape::solid);
    }

private:
    int size() const { return static_cast<int>(text_.size()); }

    // Past the end of the text only the cursor moves: with "abc" and the cursor at 5 it goes to 4
    // and the text stays.
    void backspace() {
        if (cursor_ == length_ && size() == length_) {
            text_.pop_back();
        } else if (cursor_ >= 1 && cursor_ <= size()) {
            text_.erase(cursor_ - 1, 1);
        }
        if (cursor_ > 0) --cursor_;
    }

    void type(char c) {
        if (upper_) c = platform::ascii_upper(c);
        if (first_key_) {
            // A character typed straight away replaces the whole entry text.
            text_.clear();
            cursor_ = 0;
        }
        if (cursor_ >= length_) return;  // after a full text: it must not grow
        // A full text cannot take an insertion, so insert mode overwrites there: in a field of 5,
        // "hello" with the cursor at 1 becomes "hallo" on an a.
        if (insert_mode_ && size() < length_ && cursor_ <= size()) {
            text_.insert(text_.begin() + cursor_, c);
        } else {
            // Blanks fill the gap up to the cursor: "ab" with the cursor at 4 and an x becomes "ab
            // x".
            if (cursor_ > size()) text_.resize(cursor_, ' ');
            if (cursor_ == size())
                text_.push_back(c);
            else
                text_[cursor_] = c;
        }
        // The cursor stops on the last cell, so further typing there replaces the last character.
        if (cursor_ < length_ - 1) ++cursor_;
    }

    const int length_;
    const bool upper_;
    std::string text_;
    std::string saved_;
    int cursor_ = 0;
    bool insert_mode_ = true;
    bool first_key_ = true;
    bool done_ = false;
};

void draw_field(std::int16_t column, std::int16_t row, const std::string& text, char fill, std::uint16_t length) {
    screen_printf_at(column, row, "%s", pad_to(text.c_str(), fill, length).c_str());
}

}  // namespace

char* edit_line(std::int16_t column, std::int16_t row, std::uint16_t length, char* text, std::int16_t upper) {
    edit_line_accepted(column, row, length, text, upper);
    return text;
}

// Returns false after Esc, true after Enter. The buffer needs room for length + 1 bytes, with
// length capped at 81. The field attribute stays in the writer and the cursor is left hidden.
bool edit_line_accepted(std::int16_t column, std::int16_t row, std::uint16_t length, char* text, std::int16_t upper) {
    if (length > kLongestField) length = kLongestField;
    // The text must fit the field; cutting a longer one keeps every edit
    // inside the caller's buffer.
    if (std::strlen(text) > length) text[length] = '\0';
    trim_right(text);

    writer.attribute = kFieldAttribute;
    writer.colour_codes_enabled = 0;  // byte 3 in the text shows as a glyph
    std::int16_t cursor_column = 0, cursor_row = 0;
    get_cursor(cursor_column, cursor_row);
    if (column == -1) column = cursor_column;
    if (row == -1) row = cursor_row;

    LineEditor editor(length, text, upper != 0);
    editor.show_cursor_shape();
    KeyCode key = 0;
    while (!editor.done()) {
        draw_field(column, row, editor.text(), kFillCharacter, length);
        int shown = column + editor.cursor();
        // A field may run past the screen edge: at column 75 on 80 columns, cursor 8 would give 83
        // and is held at 80.
        if (shown > writer.max_column() + 1) shown = writer.max_column() + 1;
        platform::console().set_cursor_position(shown, row);
        const InputEvent input = read_input(with_mouse);
        key = input.key;
        // Mouse events stay away from take(), which would count them as the first key; clicks
        // outside the field change nothing.
        if (!input.mouse) {
            editor.take(key);
        } else if (const MouseEvent& click = *input.mouse;
                   is_left_click(click) && click.row == row && click.column >= column && click.column < column + length) {
            editor.take_click(click.column - column);
        }
    }
    // Blanks replace the shaded fill once editing is over.
    draw_field(column, row, editor.text(), ' ', length);

    writer.colour_codes_enabled = 1;
    platform::console().set_cursor_shape(platform::CursorShape::hidden);
    std::memcpy(text, editor.text().c_str(), editor.text().size() + 1);
    return key != key::esc;
}

}  // namespace screen
