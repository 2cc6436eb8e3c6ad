// The fatal error report: its box for messages of several lengths, the key it
// waits for, and what it leaves on the screen.
#include <string>
#include <vector>

#include "screen/fatal_error.h"
#include "screen/keyboard.h"
#include "screen/screen_writer.h"
#include "support/screen_test.h"

namespace {

class FatalErrorTest : public ScreenTest {
protected:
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
};

struct BoxCase {
    int message_length;
    int box_column, box_row, box_width;
    int heading_indent, prompt_indent;
};

TEST_F(FatalErrorTest, TheBoxIsSizedAndCentredFromTheMessage) {
    const BoxCase cases[] = {
        {13, 24, 10, 32, 4, 4},
        {30, 24, 10, 32, 4, 4},
        {40, 19, 10, 42, 9, 9},
        {78, 0, 10, 80, 28, 28},
    };
    for (const auto& c : cases) {
        reset_screen(80, 25);
        const std::string message = c.message_length == 13 ? "Out of memory" : std::string(c.message_length, 'm');
        console->add_key('x');
        EXPECT_EQ(report(message), 255);

        const int left = c.box_column, right = c.box_column + c.box_width - 1, top = c.box_row;
        EXPECT_EQ(console->char_at(left, top), 0xDA) << c.message_length;
        EXPECT_EQ(console->char_at(right, top), 0xBF) << c.message_length;
        EXPECT_EQ(console->char_at(left, top + 4), 0xC0) << c.message_length;
        EXPECT_EQ(console->char_at(right, top + 4), 0xD9) << c.message_length;
        if (left > 0) {
            EXPECT_EQ(console->char_at(left - 1, top), ' ');
        }
        if (right < 79) {
            EXPECT_EQ(console->char_at(right + 1, top), ' ');
        }
        EXPECT_EQ(console->char_at(left, top + 5), ' ') << "five rows high";

        const int inner = left + 1;
        EXPECT_EQ(chars(inner, top + 1, c.heading_indent + 21),
                  std::string(c.heading_indent, ' ') + "An error has occured:");
        EXPECT_EQ(chars(inner, top + 2, c.message_length), message);
        EXPECT_EQ(chars(inner, top + 3, c.prompt_indent + 22),
                  std::string(c.prompt_indent, ' ') + "Press a key to exit...");
        EXPECT_EQ(console->attr_at(left, top), 0x4F);
        EXPECT_EQ(console->attr_at(right - 1, top + 2), 0x4F) << "the inside is red too";
    }
}

TEST_F(FatalErrorTest, LeavesTheBoxAndTheScreenAroundItWithANormalCursorBelow) {
    console->fill_pattern();
    const std::uint8_t corner = console->char_at(0, 0);
    console->set_cursor_shape(platform::CursorShape::hidden);
    console->add_key(13);
    report("Out of memory");

    EXPECT_EQ(console->char_at(0, 0), corner) << "the screen is not cleared";
    EXPECT_EQ(console->char_at(24, 10), 0xDA) << "nor the box taken away";
    int column, row;
    console->get_cursor_position(column, row);
    EXPECT_EQ(column, 25);
    EXPECT_EQ(row, 16) << "the second row below the box";
    EXPECT_EQ(console->cursor_shape(), platform::CursorShape::normal);
    EXPECT_EQ(screen::writer.left_margin, 25);
}

TEST_F(FatalErrorTest, AnyKeyAnswersThePromptAndAnExtendedKeyIsTakenWhole) {
    console->add_keys({screen::key::up, 'n'});
    EXPECT_EQ(report("Out of memory"), 255);
    EXPECT_EQ(console->keys_left(), 1u);
    EXPECT_EQ(screen::read_key(), 'n');
}

TEST_F(FatalErrorTest, TheStatusGivenIsTheStatusThrown) {
    console->add_key(27);
    try {
        screen::fatal_error("Bad NETWORKID=", 3);
        FAIL();
    } catch (const screen::FatalExit& e) {
        EXPECT_EQ(e.status, 3);
    }
}

TEST_F(FatalErrorTest, AMessageTooWideForTheScreenIsShownWholeInABoxThatFits) {
    std::string message;
    for (int i = 0; i < 200; ++i) message += static_cast<char>('0' + i % 10);
    console->add_key(13);
    report(message);

    // 200 characters in lines of 78: 78, 78, 44; the box is 80 wide and 7 high.
    EXPECT_EQ(console->char_at(0, 9), 0xDA);
    EXPECT_EQ(console->char_at(79, 9), 0xBF);
    EXPECT_EQ(console->char_at(0, 15), 0xC0);
    EXPECT_EQ(chars(1, 10, 49), std::string(28, ' ') + "An error has occured:");
    EXPECT_EQ(chars(1, 11, 78) + chars(1, 12, 78) + chars(1, 13, 44), message);
    EXPECT_EQ(chars(45, 13, 34), std::string(34, ' '));
    EXPECT_EQ(chars(1, 14, 50), std::string(28, ' ') + "Press a key to exit...");
}

TEST_F(FatalErrorTest, AnOpenEscapeSequenceDoesNotSwallowTheReport) {
    screen::screen_printf_at(0, 0, "\x1b[12");
    console->add_key(13);
    report("Out of memory");
    EXPECT_EQ(console->char_at(24, 10), 0xDA);
    EXPECT_EQ(chars(25, 12, 13), "Out of memory");
}

TEST(FormatMessage, FormatsIntoOneBufferOf512Bytes) {
    EXPECT_STREQ(screen::format_message("Can't open %s", "NET.0"), "Can't open NET.0");
    EXPECT_STREQ(screen::format_message("gettext() unsuccessful (%d %d %d %d)", 1, 2, 81, 5),
                 "gettext() unsuccessful (1 2 81 5)");
    const std::string long_name(600, 'n');
    EXPECT_EQ(std::string(screen::format_message("%s", long_name.c_str())), std::string(511, 'n'));
}

}  // namespace
