// The fatal error report: its box for messages of several lengths, the key it
// waits for, and what it leaves on the screen.
#include <memory>
#include <string>
#include <vector>

#include "screen/fatal_error.h"
#include "screen/keyboard.h"
#include "screen/screen_writer.h"
#include "support/screen_test.h"

namespace {

// Keeps a copy of the screen as it is when the report waits for its key,
// which is what the user reads; the report's end moves the screen afterwards.
class PromptWatchingConsole : public platform::HeadlessConsole {
public:
    using HeadlessConsole::HeadlessConsole;
    platform::InputEvent read_event() override {
        // Only the first read makes the copy, so keys a test reads after the report don't replace
        // it. The cast copies just the base part; the watcher itself can't be copied because it
        // holds a unique_ptr.
        if (!at_key) at_key = std::make_unique<platform::HeadlessConsole>(static_cast<const HeadlessConsole&>(*this));
        return HeadlessConsole::read_event();
    }
    std::unique_ptr<platform::HeadlessConsole> at_key;
};

class FatalErrorTest : public ScreenTest {
protected:
    // Puts the watching console in place of the one a plain ScreenTest would work with.
    void SetUp() override { use_screen(80, 25); }

    void use_screen(int columns, int rows) {
        // Ownership goes to the base fixture and watcher only borrows the pointer. A further call
        // installs a new console, whose at_key is empty again.
        watcher = use_console(std::make_unique<PromptWatchingConsole>(columns, rows));
    }

    // Runs the report to its end and returns the status it ended with.
    int report(const std::string& message) {
        try {
            screen::fatal_error(message.c_str(), 255);
        } catch (const screen::FatalExit& e) {
            return e.status;
        }
        ADD_FAILURE() << "fatal_error returned";
        return -1;
    }

    // The screen while the report waited for its key.
    const platform::HeadlessConsole& shown() const {
        // Throwing ends the test with a clear message, where following the null pointer would
        // bring down the whole test program.
        if (!watcher->at_key) throw std::logic_error("the report read no key");
        return *watcher->at_key;
    }
    std::string shown_chars(int column, int row, int n) const {
        std::string out;
        for (int c = column; c < column + n; ++c) out += static_cast<char>(shown().char_at(c, row));
        return out;
    }

    PromptWatchingConsole* watcher = nullptr;
};

// A row's characters and attributes, byte for byte.
std::string row_cells(const platform::HeadlessConsole& screen, int row) {
    std::string out;
    for (int column = 0; column < screen.columns(); ++column) {
        out += static_cast<char>(screen.char_at(column, row));
        out += static_cast<char>(screen.attr_at(column, row));
    }
    return out;
}

// The same character and attribute pairs as row_cells builds, so the two strings can be compared
// directly.
std::string blank_row_cells(int columns) {
    std::string out;
    for (int column = 0; column < columns; ++column) out += " \x07";
    return out;
}

struct BoxCase {
    int message_length;
    int screen_rows;
    int box_column, box_row, box_width;
    // Blanks between the left side of the frame and the centred text. The heading has 21
    // characters and the prompt 22, so inside a width of 30 both get 4: 9 / 2 and 8 / 2, rounded
    // down.
    int heading_indent, prompt_indent;
};

TEST_F(FatalErrorTest, TheBoxIsSizedAndCentredFromTheMessage) {
    // The inside is as wide as the message but at least 30, and the frame adds 2. A message of 40
    // gives a box of 42 at column (80 - 42) / 2 = 19; five rows on a screen of 24 start at (24 -
    // 5) / 2 = 9.
    const BoxCase cases[] = {
        {13, 25, 24, 10, 32, 4, 4},
        {13, 24, 24, 9, 32, 4, 4},
        {30, 25, 24, 10, 32, 4, 4},
        {40, 25, 19, 10, 42, 9, 9},
        {78, 25, 0, 10, 80, 28, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "message of " << c.message_length << " on " << c.screen_rows << " rows");
        use_screen(80, c.screen_rows);
        const std::string message = c.message_length == 13 ? "Out of memory" : std::string(c.message_length, 'm');
        // The key must be waiting before the report starts, since the report reads it before it
        // ends.
        console->add_key('x');
        EXPECT_EQ(report(message), 255);

        const auto& screen = shown();
        const int left = c.box_column, right = c.box_column + c.box_width - 1, top = c.box_row;
        EXPECT_EQ(screen.char_at(left, top), 0xDA);
        EXPECT_EQ(screen.char_at(right, top), 0xBF);
        EXPECT_EQ(screen.char_at(left, top + 4), 0xC0);
        EXPECT_EQ(screen.char_at(right, top + 4), 0xD9);
        // The 80-column box touches both screen edges, so there is no cell beside it to look at.
        if (left > 0) {
            EXPECT_EQ(screen.char_at(left - 1, top), ' ');
        }
        if (right < 79) {
            EXPECT_EQ(screen.char_at(right + 1, top), ' ');
        }
        EXPECT_EQ(screen.char_at(left, top - 1), ' ');
        EXPECT_EQ(screen.char_at(left, top + 5), ' ') << "five rows high";

        const int inner = left + 1;
        EXPECT_EQ(shown_chars(inner, top + 1, c.heading_indent + 21),
                  std::string(c.heading_indent, ' ') + "An error has occured:");
        EXPECT_EQ(shown_chars(inner, top + 2, c.message_length), message);
        EXPECT_EQ(shown_chars(inner, top + 3, c.prompt_indent + 22),
                  std::string(c.prompt_indent, ' ') + "Press a key to exit...");
        EXPECT_EQ(screen.attr_at(left, top), 0x4F);
        EXPECT_EQ(screen.attr_at(right - 1, top + 2), 0x4F) << "the inside is red too";
    }
}

// After the key the shell's cursor must not land inside the old screen: it
// goes to the last row and a new line starts there, which moves the screen
// (box and all, nothing cleared) up by one row.
TEST_F(FatalErrorTest, EndsOnANewLastRowInDefaultColoursWithTheBoxLeftAbove) {
    console->fill_pattern();
    // Hidden beforehand, so that the normal shape checked at the end must have been set by the
    // report.
    console->set_cursor_shape(platform::CursorShape::hidden);
    console->add_key(13);
    report("Out of memory");

    const auto& before = shown();
    EXPECT_EQ(before.char_at(24, 10), 0xDA);
    for (int row = 0; row < 24; ++row) {
        // Characters and attributes must both match the row that was one lower at the prompt. The
        // loop stops at the first difference, because one wrong shift would otherwise be reported
        // for nearly every row.
        if (row_cells(*console, row) != row_cells(before, row + 1)) {
            ADD_FAILURE() << "row " << row << " is not the row shown below it";
            break;
        }
    }
    EXPECT_EQ(row_cells(*console, 24), blank_row_cells(80)) << "a blank last row in attribute 7";
    int column, row;
    console->get_cursor_position(column, row);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(console->cursor_shape(), platform::CursorShape::normal);
    EXPECT_EQ(screen::writer.left_margin, 0);
    EXPECT_EQ(screen::writer.attribute, 0x07);
}

TEST_F(FatalErrorTest, AnyKeyAnswersThePromptAndAnExtendedKeyIsTakenWhole) {
    console->add_keys({screen::key::up, 'n'});
    EXPECT_EQ(report("Out of memory"), 255);
    // The up key has to go as one key. If part of it stayed in the queue, the next read would
    // return that remainder and not the 'n'.
    EXPECT_EQ(console->keys_left(), 1u);
    EXPECT_EQ(screen::read_key(), 'n');
}

TEST_F(FatalErrorTest, TheStatusGivenIsTheStatusThrown) {
    console->add_key(27);
    try {
        // Called directly because the report helper passes 255 each time, which could not show
        // that the status is handed through.
        screen::fatal_error("Bad NETWORKID=", 3);
        FAIL();
    } catch (const screen::FatalExit& e) {
        EXPECT_EQ(e.status, 3);
    }
}

TEST_F(FatalErrorTest, AMessageTooWideForTheScreenIsShownWholeInABoxThatFits) {
    std::string message;
    // Repeating digits make a lost, doubled or swapped character at a line break visible, which a
    // run of one letter would hide.
    for (int i = 0; i < 200; ++i) message += static_cast<char>('0' + i % 10);
    console->add_key(13);
    report(message);

    // 200 characters in lines of 78: 78, 78, 44; the box is 80 wide and 7 high.
    const auto& screen = shown();
    EXPECT_EQ(screen.char_at(0, 9), 0xDA);
    EXPECT_EQ(screen.char_at(79, 9), 0xBF);
    // Three message lines with heading, prompt and two edges make 7 rows; they start at (25 - 7) /
    // 2 = 9 and end at 9 + 6 = 15.
    EXPECT_EQ(screen.char_at(0, 15), 0xC0);
    EXPECT_EQ(shown_chars(1, 10, 49), std::string(28, ' ') + "An error has occured:");
    EXPECT_EQ(shown_chars(1, 11, 78) + shown_chars(1, 12, 78) + shown_chars(1, 13, 44), message);
    // The last line holds 44 characters in columns 1 to 44, and the rest of the inside, columns 45
    // to 78, must be blank.
    EXPECT_EQ(shown_chars(45, 13, 34), std::string(34, ' '));
    EXPECT_EQ(shown_chars(1, 14, 50), std::string(28, ' ') + "Press a key to exit...");
}

TEST_F(FatalErrorTest, AnOpenEscapeSequenceDoesNotSwallowTheReport) {
    // The sequence has no final character, so the parser is still inside it when the report
    // begins. Unless that state is dropped, the first bytes of the box would be read as part of
    // the sequence and the frame would be damaged.
    screen::screen_printf_at(0, 0, "\x1b[12");
    console->add_key(13);
    report("Out of memory");
    EXPECT_EQ(shown().char_at(24, 10), 0xDA);
    EXPECT_EQ(shown_chars(25, 12, 13), "Out of memory");
}

TEST(FormatMessage, FormatsAndCutsAt511Characters) {
    EXPECT_EQ(screen::format_message("Can't open %s", "NET.0"), "Can't open NET.0");
    EXPECT_EQ(screen::format_message("gettext() unsuccessful (%d %d %d %d)", 1, 2, 81, 5),
              "gettext() unsuccessful (1 2 81 5)");
    // Longer than the limit, so the result must be cut to its first 511 characters rather than
    // overflow or come back empty.
    const std::string long_name(600, 'n');
    EXPECT_EQ(screen::format_message("%s", long_name.c_str()), std::string(511, 'n'));
}

}  // namespace
