/*
 * Puts text into an 80 by 25 page and checks what take_line_mode_text() gives for printing on a
 * plain terminal. Each test writes cells, sets the cursor by hand and calls take(), which also
 * removes finished rows from the page and updates row and shell_column. Several tests take twice,
 * since the second result depends on that state.
 */
#include "platform/terminal/line_mode_output.h"

#include <gtest/gtest.h>

#include "platform/terminal/headless_console.h"

namespace {

// A page over a headless console's cells, as the terminal console keeps it.
class LineModeOutput : public ::testing::Test {
protected:
    platform::HeadlessConsole console{80, 25};
    int column = 0, row = 0, shell_column = 0;

    // A cell is two bytes, character then attribute, so row 2 starts at byte 320. The cursor is
    // not moved, and text past column 79 would run into the next row.
    void write(int c, int r, const std::string& text, std::uint8_t attr = 7) {
        for (unsigned char ch : text) {
            console.cells()[(r * 80 + c) * 2] = ch;
            console.cells()[(r * 80 + c) * 2 + 1] = attr;
            ++c;
        }
    }
    std::string take(bool utf8 = true) {
        return platform::take_line_mode_text({console.cells(), 80, 25, column, row, shell_column},
                                              platform::make_glyph_table(utf8, ""));
    }
};

TEST_F(LineModeOutput, FinishedRowsAreLinesWithoutTrailingBlanks) {
    write(0, 1, "Usage:   ");
    write(0, 2, "NETLOUPE filename.ext");
    column = 0;
    row = 4;
    EXPECT_EQ(take(), "\r\nUsage:\r\nNETLOUPE filename.ext\r\n\r\n");
    EXPECT_EQ(row, 0);
    EXPECT_EQ(shell_column, 0);
    EXPECT_EQ(console.text(), std::string(25, '\n')) << "the rows taken left the page";
    EXPECT_EQ(take(), "") << "nothing is printed twice";
}

TEST_F(LineModeOutput, AnUnfinishedRowContinuesWhereTheTerminalStands) {
    write(0, 0, "Name: ");
    column = 6;
    EXPECT_EQ(take(), "Name: ") << "the trailing blank before the cursor is kept";
    EXPECT_EQ(shell_column, 6);

    write(6, 0, "Bob");
    column = 0;
    row = 1;
    // Only what lies right of shell_column, 6 here, is new, so "Name: " is not repeated.
    EXPECT_EQ(take(), "Bob\r\n");
    EXPECT_EQ(shell_column, 0);
}

TEST_F(LineModeOutput, RowsBelowTheCursorWaitTheirTurn) {
    write(0, 0, "one");
    write(0, 2, "three");
    column = 0;
    row = 1;
    EXPECT_EQ(take(), "one\r\n");
    EXPECT_EQ(console.line(1).substr(0, 5), "three") << "moved up with the cursor's row";
    row = 2;
    EXPECT_EQ(take(), "\r\nthree\r\n");
}

TEST_F(LineModeOutput, GlyphsAreMappedAndControlBytesNeverPrinted) {
    // Printed raw, these first four bytes would clear the terminal's screen.
    write(0, 0, "\x1b[2J\x07\xb0\xf1");
    row = 1;
    EXPECT_EQ(take(), "←[2J•░±\r\n");
    write(0, 0, "\x1b\xb0\xda");
    row = 1;
    EXPECT_EQ(take(false), "?:+\r\n");
}

TEST_F(LineModeOutput, CursorBelowTheScreenTakesAllRows) {
    write(0, 24, "last");
    // Row 40 is past the last row, 24, so that row is taken too, but without a line end.
    row = 40;
    std::string expected;
    for (int i = 0; i < 24; ++i) expected += "\r\n";
    EXPECT_EQ(take(), expected + "last");
    EXPECT_EQ(row, 0);
}

}  // namespace
