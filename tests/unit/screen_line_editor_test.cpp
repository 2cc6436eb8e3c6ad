// The line editor, driven by key scripts.
#include <cstring>
#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/screen_writer.h"
#include "support/screen_test.h"

namespace {

using namespace screen::key;
using platform::CursorShape;

// Remembers, at every key the editor waits for, what the field showed and
// where the cursor stood; and every cursor shape the editor chose.
class RecordingConsole : public platform::HeadlessConsole {
public:
    struct Moment {
        std::string cells;  // the field's raw bytes
        // A screen column counted from 0, not a cell of the field: with the field at column 10, a
        // cursor after "abc" is recorded as 13.
        int cursor_column;
    };

    // One moment is stored per key, not per read. An extended key takes two reads, a zero byte and
    // then its code, so the second read must not add a moment; otherwise {right, enter} would give
    // three moments instead of two. A mouse event does add one. The snapshot is taken before the
    // base class hands over the event, so it shows the field as it stood while the editor was
    // waiting.
    platform::InputEvent read_event() override {
        if (!reading_extended_) {
            int column, row;
            get_cursor_position(column, row);
            std::string cells;
            for (int c = field_column; c < field_column + field_length; ++c) cells += static_cast<char>(char_at(c, field_row));
            moments.push_back({cells, column});
        }
        const platform::InputEvent event = HeadlessConsole::read_event();
        // A mouse event is ruled out first, so that its byte value cannot be taken for the start
        // of an extended key and suppress the next moment.
        reading_extended_ = !event.mouse && event.byte == 0;
        return event;
    }

    void set_cursor_shape(CursorShape shape) override {
        shapes.push_back(shape);
        HeadlessConsole::set_cursor_shape(shape);
    }

    // The test must set these before the editor runs, since read_event() copies the cells from
    // here and not from what the editor was told. With a length of 0 the recorded text is empty.
    int field_column = 0, field_row = 0, field_length = 0;
    std::vector<Moment> moments;
    std::vector<CursorShape> shapes;

private:
    bool reading_extended_ = false;
};

class LineEditorTest : public ScreenTest {
protected:
    void SetUp() override {
        // The fixture hands ownership of the console over and keeps a plain pointer to it. Calling
        // SetUp() again leaves the test with empty moments and shapes.
        recorder = use_console(std::make_unique<RecordingConsole>());
    }

    // Runs one whole edit and returns the text left in the buffer. The keys go behind whatever is
    // queued already, so a test that wants mouse events first adds them before calling this. The
    // script has to end with a key that closes the editor, and that key must be the last one.
    std::string edit(const std::string& entry, int length, std::vector<int> keys, bool upper = false,
                     int column = 10, int row = 5) {
        recorder->field_column = column;
        recorder->field_row = row;
        recorder->field_length = length;
        for (int k : keys) console->add_key(k);
        // Room for the longer of entry and field, plus the terminator: an entry of 8 characters in
        // a field of 5 gets 9 bytes. The zero fill matters because the copy below leaves out the
        // entry's own terminator.
        std::vector<char> buffer(std::max<std::size_t>(entry.size(), length) + 1, '\0');
        std::memcpy(buffer.data(), entry.data(), entry.size());
        char* result = screen::edit_line(static_cast<std::int16_t>(column), static_cast<std::int16_t>(row),
                                         static_cast<std::uint16_t>(length), buffer.data(), upper ? 1 : 0);
        EXPECT_EQ(result, buffer.data());
        EXPECT_EQ(console->keys_left(), 0u) << "the editor stopped before the script's end";
        // The text is copied into the returned string before the buffer goes out of scope, so the
        // pointer does not outlive it.
        return result;
    }

    RecordingConsole* recorder = nullptr;
};

struct EditCase {
    const char* what;
    std::string entry;
    int length;
    std::vector<int> keys;
    bool upper;
    std::string expected;
};

// Two positions explain most of the results on full texts. End puts the cursor one cell past a
// full text, where a typed key is ignored, while typing and Right stop on the last cell, where the
// next key replaces what is there. So in a field of 3, a, b, c fill it, d replaces c and e
// replaces d, giving "abe".
TEST_F(LineEditorTest, KeyScripts) {
    const EditCase cases[] = {
        {"Enter keeps the trimmed entry", "abc  ", 10, {enter}, false, "abc"},
        {"a first printable key replaces the text", "abc", 10, {'x', enter}, false, "x"},
        {"Right into the empty part leaves a blank", "abc", 10, {right, 'x', enter}, false, "abc x"},
        {"Home, Insert (overwrite), x", "abc", 10, {home, insert, 'x', enter}, false, "xbc"},
        {"overwrite goes on over the text", "abc", 10, {home, insert, 'x', 'y', 'z', 'w', enter}, false, "xyzw"},
        {"an arrow first keeps the text, the next key inserts", "abc", 10, {left, 'x', enter}, false, "abxc"},
        {"Home then typing inserts at the front", "abc", 10, {home, 'x', 'y', enter}, false, "xyabc"},
        {"End and Backspace on a full text", "abcdefghij", 10, {end, backspace, enter}, false, "abcdefghi"},
        {"insert mode cannot grow a full text", "abcdefghij", 10, {home, 'x', enter}, false, "xbcdefghij"},
        {"a key after a full text is ignored", "abcdefghij", 10, {end, 'x', enter}, false, "abcdefghij"},
        {"Backspace in the middle", "abcdef", 10, {left, left, backspace, enter}, false, "abcef"},
        {"Backspace at the start changes nothing", "abc", 10, {home, backspace, enter}, false, "abc"},
        {"Backspace beyond the text only moves", "abc", 10, {right, right, backspace, 'x', enter}, false, "abc x"},
        {"Delete at the cursor", "abc", 10, {home, del, enter}, false, "bc"},
        {"Delete after the end changes nothing", "abc", 10, {end, del, enter}, false, "abc"},
        {"Ctrl-Y empties the text", "abc", 10, {ctrl_y, enter}, false, ""},
        {"Ctrl-Y then typing", "abc", 10, {ctrl_y, 'q', enter}, false, "q"},
        {"Esc brings back the entry text", "abc  ", 10, {ctrl_y, 'x', 'y', esc}, false, "abc"},
        {"Esc as the first key", "abc", 10, {esc}, false, "abc"},
        {"upper case: entry and typed letters", "ab1", 10, {end, 'c', '-', 'd', enter}, true, "AB1C-D"},
        {"upper case: Esc gives the upper-cased entry", "abc", 10, {'z', esc}, true, "ABC"},
        {"typing fills the field then replaces the last cell", "", 3, {'a', 'b', 'c', 'd', 'e', enter}, false, "abe"},
        {"Right stops on the field's last cell", "ab", 4, {right, right, right, right, 'x', 'y', enter}, false, "ab y"},
        {"End then Left then type on a full text", "abcd", 4, {end, left, 'x', enter}, false, "abcx"},
        {"Insert twice is insert mode again", "abc", 10, {home, insert, insert, 'x', enter}, false, "xabc"},
        {"keys without an action are ignored", "abc", 10, {tab, up, page_down, ctrl_left, 7, end, enter}, false, "abc"},
        {"characters above 127 are typed", "", 5, {0x82, 0xE1, enter}, false, "\x82\xE1"},
        {"an entry longer than the field is cut to it", "abcdefgh", 5, {enter}, false, "abcde"},
    };
    for (const auto& c : cases) {
        // A new console for each case, so that keys left over from a failed script cannot run on
        // into the next one.
        SetUp();
        EXPECT_EQ(edit(c.entry, c.length, c.keys, c.upper), c.expected) << c.what;
    }
}

TEST_F(LineEditorTest, TheFieldShowsTheTextAndFillCharactersWithTheCursorAfterIt) {
    // The trailing blanks of the entry are not text: the cursor starts at 10 + 3 = 13, and the
    // seven cells after "abc" show the fill character while editing. The closing redraw turns them
    // into blanks.
    edit("abc  ", 10, {right, enter});
    ASSERT_EQ(recorder->moments.size(), 2u);
    EXPECT_EQ(recorder->moments[0].cells, "abc" + std::string(7, '\xB0'));
    EXPECT_EQ(recorder->moments[0].cursor_column, 13) << "on the fourth cell";
    EXPECT_EQ(recorder->moments[1].cursor_column, 14);
    for (int c = 10; c < 20; ++c) EXPECT_EQ(console->attr_at(c, 5), 0x70);
    EXPECT_EQ(chars(10, 5, 10), "abc       ") << "drawn with blanks at the end";
    EXPECT_EQ(console->char_at(20, 5), ' ') << "nothing after the field";
}

TEST_F(LineEditorTest, TheCursorFollowsTheEditing) {
    // The columns are those before each key: 20 at the start and again after End, 19 after
    // Backspace, 10 after Home and 11 after Right. The effect of the last key, Enter, is not among
    // them.
    edit("abcdefghij", 10, {end, backspace, home, right, enter});
    std::vector<int> columns;
    for (const auto& m : recorder->moments) columns.push_back(m.cursor_column);
    EXPECT_EQ(columns, (std::vector<int>{20, 20, 19, 10, 11}));
}

TEST_F(LineEditorTest, TheCursorIsNeverPlacedBeyondTheScreenEdge) {
    // The end of the text would be column 75 + 10 = 85, and the cursor is held at 80.
    edit("abcdefghij", 10, {end, enter}, false, 75, 3);
    EXPECT_EQ(recorder->moments.back().cursor_column, 80);
}

TEST_F(LineEditorTest, CursorShapeShowsTheModeAndIsHiddenAtTheEnd) {
    // The first shape is set on entry, in insert mode. Insert switches to overwrite with the solid
    // cursor, the second Insert switches back, and Enter hides it.
    edit("abc", 10, {insert, insert, enter});
    EXPECT_EQ(recorder->shapes,
              (std::vector<CursorShape>{CursorShape::normal, CursorShape::solid, CursorShape::normal,
                                        CursorShape::hidden}));
}

TEST_F(LineEditorTest, TheCursorIsLeftHiddenWhereItLastStood) {
    edit("abc", 10, {home, right, enter});
    int column, row;
    console->get_cursor_position(column, row);
    EXPECT_EQ(column, 11) << "the last drawing of the field does not move it";
    EXPECT_EQ(row, 5);
    EXPECT_EQ(console->cursor_shape(), CursorShape::hidden);
}

TEST_F(LineEditorTest, ColourCodesShowAsTypedAndAreOnAgainAfterwards) {
    // Starts from values the editor does not leave behind, which shows that it sets its own state
    // on the way out instead of restoring the caller's: codes end up on although they were off,
    // and the attribute becomes 0x70.
    screen::writer.colour_codes_enabled = 0;
    screen::writer.attribute = 0x1F;
    edit("a\x03U", 5, {enter});
    EXPECT_EQ(chars(10, 5, 3), "a\x03U");
    EXPECT_EQ(screen::writer.colour_codes_enabled, 1);
    EXPECT_EQ(screen::writer.attribute, 0x70);
    EXPECT_EQ(screen::writer.column, 15) << "drawing position after the field";
}

TEST_F(LineEditorTest, MinusOneTakesTheVisibleCursorsColumnAndRow) {
    screen::set_cursor(0, 0);
    // The escape sequence counts rows and columns from 1, so the label starts at row 7, column 3
    // in the console's own counting.
    screen::screen_printf("\x1b[8;4HName: ");
    recorder->field_column = 10;
    recorder->field_row = 7;
    recorder->field_length = 6;
    console->add_keys({'b', 'o', 'b', enter});
    char text[7] = "";
    screen::edit_line(-1, -1, 6, text, 0);
    EXPECT_STREQ(text, "bob");
    // Thirteen cells from column 3: six of label, the six of the field with "bob" and three
    // blanks, and one blank after it.
    EXPECT_EQ(chars(3, 7, 13), "Name: bob    ");

    // Each of the two on its own.
    screen::set_cursor(30, 12);
    console->add_key(enter);
    char other[4] = "xy";
    // Only the row is taken from the cursor here. The given column 2 wins over the cursor's column
    // 30.
    screen::edit_line(2, -1, 3, other, 0);
    EXPECT_EQ(chars(2, 12, 3), "xy ");
}

}  // namespace

namespace {

// The field is at column 10, row 5, as edit() places it.
TEST_F(LineEditorTest, AClickInTheFieldPutsTheCursorThere) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> clicks;   // cells of the screen
        std::vector<int> keys;
        std::string expected;
        int cursor;   // the field's cell the cursor stood on at the last key
    };
    // The field covers columns 10 to 19. A click on column 15 gives cell 5, so x lands there with
    // blanks in cells 3 and 4, and the cursor moves on to 6. The misses lie just left, right,
    // above and below the field, and the following x still replaces the whole text as a first key
    // does.
    const Case cases[] = {
        {"inside the text: the next key inserts there", {{11, 5}}, {'x', enter}, "axbc", 2},
        {"past the text: a blank fills the gap", {{15, 5}}, {'x', enter}, "abc  x", 6},
        {"on the last cell", {{19, 5}}, {enter}, "abc", 9},
        {"outside the field: nothing, a first key still replaces",
         {{9, 5}, {20, 5}, {11, 4}, {11, 6}}, {'x', enter}, "x", 1},
    };
    for (const Case& c : cases) {
        // The cases share one console, so the moments of the case before have to go.
        recorder->moments.clear();
        for (const auto& [column, row] : c.clicks) console->add_click(column, row);
        EXPECT_EQ(edit("abc", 10, c.keys), c.expected) << c.what;
        // Taking the last element of an empty vector is undefined, so the test stops here if
        // nothing was recorded.
        ASSERT_FALSE(recorder->moments.empty());
        EXPECT_EQ(recorder->moments.back().cursor_column - 10, c.cursor) << c.what;
    }
}

TEST_F(LineEditorTest, TheWheelAndOtherButtonsLeaveTheFieldAlone) {
    console->add_wheel(12, 5, true);
    platform::MouseEvent right_button;
    right_button.button = platform::MouseEvent::Button::right;
    right_button.column = 11;
    right_button.row = 5;
    console->add_mouse(right_button);
    // Both events lie over the field, yet x still counts as the first key and replaces the text.
    // Had either of them moved the cursor, x would have been inserted instead.
    EXPECT_EQ(edit("abc", 10, {'x', enter}), "x");
}

}  // namespace
