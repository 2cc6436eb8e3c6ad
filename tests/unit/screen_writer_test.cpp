// The screen writer: the interpreter's control characters, control
// sequences and colour codes, and the print routines around it.
#include <cstring>
#include <string>
#include <vector>

#include "screen/boxes.h"
#include "screen/screen_interpreter.h"
#include "screen/screen_writer.h"
#include "support/screen_test.h"

namespace {

using screen::writer;

// Going through unsigned char hands bytes from 0x80 up as 128 to 255 instead of negative numbers.
// The writer keeps its state between calls, so a sequence may be split over several.
void put(const std::string& bytes) {
    for (unsigned char b : bytes) screen::screen_putc(b);
}

// Sets the drawing position directly, without any clamping and without touching the console's
// visible cursor.
void move_to(int column, int row) {
    writer.column = static_cast<std::int16_t>(column);
    writer.row = static_cast<std::int16_t>(row);
}

// Copies the raw cells, two bytes each, so a comparison of two copies catches a changed attribute
// as well as a changed character.
std::vector<std::uint8_t> all_cells(const platform::HeadlessConsole& c) {
    const std::uint8_t* p = c.cells();
    return {p, p + static_cast<std::size_t>(c.columns()) * c.rows() * 2};
}

class ScreenWriterTest : public ScreenTest {};

TEST_F(ScreenWriterTest, InitTakesTheConsoleGeometryAndResetsTheInterpreter) {
    reset_screen(100, 30);
    // Leaves the interpreter in the middle of a sequence, so that idle() below proves the reset.
    put("\x1b[");  // a sequence left open
    writer.attribute = 0x4F;
    writer.saved_column = 9;
    writer.left_margin = 5;
    EXPECT_EQ(screen::screen_init(), 0);
    EXPECT_EQ(writer.max_column(), 99);
    EXPECT_EQ(writer.max_row(), 29);
    EXPECT_EQ(writer.row_bytes(), 200);
    // The writer draws straight into the console's own cells; it keeps no second buffer.
    EXPECT_EQ(writer.cells, console->cells());
    EXPECT_TRUE(writer.escape.idle());
    EXPECT_EQ(writer.attribute, 7);
    EXPECT_EQ(writer.saved_column, 0);
    EXPECT_EQ(writer.left_margin, 5);  // left alone
}

// The attribute before, the sequence sent, and the attribute expected after it.
struct RenditionCase {
    std::uint8_t start;
    const char* sequence;
    std::uint8_t expected;
};

TEST_F(ScreenWriterTest, GraphicRenditionChangesTheAttribute) {
    // The pieces of one sequence apply from left to right. For 0;1;5;34;47 the attribute runs
    // 0x07, 0x0F, 0x8F, 0x89, 0xF9. ANSI blue, 4, is display colour 1.
    const RenditionCase cases[] = {
        {0x4F, "\x1b[m", 0x07},
        {0x07, "\x1b[1;33m", 0x0E},
        {0x0E, "\x1b[44m", 0x1E},
        {0x1E, "\x1b[7m", 0x69},    // colours swap, intensity stays in bit 3
        {0x9C, "\x1b[7m", 0xC9},    // blink stays in bit 7
        {0x07, "\x1b[5m", 0x87},
        {0x1F, "\x1b[8m", 0x00},
        {0x1F, "\x1b[4m", 0x1F},
        {0x1F, "\x1b[99m", 0x1F},
        {0x8F, "\x1b[31m", 0x8C},   // ANSI red is display colour 4; bits 3-7 kept
        {0x8F, "\x1b[46m", 0xBF},   // ANSI cyan background is display colour 3
        {0x07, "\x1b[0;1;5;34;47m", 0xF9},
        {0x1F, "\x1b[;32m", 0x02},  // the empty first piece is a 0
    };
    for (const auto& c : cases) {
        // The + 1 leaves the ESC byte out of the message, so that a failure doesn't send a
        // sequence to the terminal running the tests.
        SCOPED_TRACE(testing::Message() << "sequence " << (c.sequence + 1) << " from " << int(c.start));
        writer.attribute = c.start;
        put(c.sequence);
        EXPECT_EQ(writer.attribute, c.expected);
        EXPECT_TRUE(writer.escape.idle());
    }
    // A blank screen reads as newlines alone, so any other character would be a byte of a sequence
    // that leaked through.
    EXPECT_EQ(console->text().find_first_not_of("\n"), std::string::npos) << "nothing displayed";
}

TEST_F(ScreenWriterTest, TheRenditionChainFromTheManual) {
    put("\x1b[1;33m");
    EXPECT_EQ(writer.attribute, 0x0E);
    put("\x1b[44m");
    EXPECT_EQ(writer.attribute, 0x1E);
    put("\x1b[7m");
    EXPECT_EQ(writer.attribute, 0x69);
}

// Start and expected positions count from 0 with the column first, while the sequence counts from
// 1 with the row first: 5;10 ends at column 9, row 4.
struct MoveCase {
    int column, row;
    const char* sequence;
    int expected_column, expected_row;
};

TEST_F(ScreenWriterTest, CursorSequencesMoveTheDrawingPositionWithinTheScreen) {
    const MoveCase cases[] = {
        {30, 12, "\x1b[5;10H", 9, 4},
        {30, 12, "\x1b[5;10f", 9, 4},
        {30, 12, "\x1b[H", 0, 0},
        {30, 12, "\x1b[0;0H", 0, 0},
        {30, 12, "\x1b[;5H", 4, 0},
        {30, 12, "\x1b[7H", 0, 6},
        {30, 12, "\x1b[200;200H", 79, 24},
        {0, 2, "\x1b[99B", 0, 24},
        {30, 12, "\x1b[A", 30, 11},     // 0 counts as 1 for A-D
        {30, 12, "\x1b[0B", 30, 13},
        {30, 12, "\x1b[3C", 33, 12},
        {30, 12, "\x1b[D", 29, 12},
        {30, 12, "\x1b[40D", 0, 12},
        {30, 12, "\x1b[-2A", 30, 14},   // a sign is read
        {30, 12, "\x1b[40000B", 30, 0}, // cut to 16 bits: -25536
        {30, 12, "\x1b[32767B", 30, 24},// no wrap around in the sum
        {30, 12, "\x1b[2J\x1b[1;1H", 0, 0},
        {30, 12, "\x1b[1J", 30, 12},
        {30, 12, "\x1b[J", 30, 12},
        {30, 12, "\x1b[K", 30, 12},
        {30, 12, "\x1b[s\x1b[H\x1b[u", 30, 12},
        {30, 12, "\x1b[m", 30, 12},
    };
    for (const auto& c : cases) {
        // Each case needs its own start, since the position left by the one before would carry
        // over.
        move_to(c.column, c.row);
        put(c.sequence);
        EXPECT_EQ(writer.column, c.expected_column) << (c.sequence + 1);
        EXPECT_EQ(writer.row, c.expected_row) << (c.sequence + 1);
    }
}

TEST_F(ScreenWriterTest, SavedPositionIsClampedWhenRestored) {
    // Values outside the 80 x 25 screen on both sides: 500 comes back as the last column, 79, and
    // -3 as row 0.
    writer.saved_column = 500;
    writer.saved_row = -3;
    put("\x1b[u");
    EXPECT_EQ(writer.column, 79);
    EXPECT_EQ(writer.row, 0);
}

TEST_F(ScreenWriterTest, UnknownFinalIsSwallowedUpToTheNextKnownFinal) {
    move_to(10, 5);
    // The h is no known final, so the sequence runs on to the H of Hello, which acts as a cursor
    // home. The remaining "ello" lands on row 0 and row 5 stays empty.
    put("\x1b[?7hHello");
    EXPECT_EQ(console->picture()[0], "ello");
    EXPECT_EQ(console->picture()[5], "");
}

TEST_F(ScreenWriterTest, EscapeWithoutBracketSwallowsBothBytes) {
    put("a\x1b" "Xb\x1b\x1b" "c");
    EXPECT_EQ(console->picture()[0], "abc");  // the second ESC is the byte after the first
}

TEST_F(ScreenWriterTest, EraseDisplayBlanksOnlyForTwo) {
    // The pattern makes any stray write show up, which a blank screen would hide.
    console->fill_pattern();
    const auto before = all_cells(*console);
    move_to(10, 10);
    put("\x1b[J\x1b[1J\x1b[3J");
    EXPECT_EQ(all_cells(*console), before);

    writer.attribute = 0x1E;
    put("\x1b[2J");
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(console->line(r), std::string(80, ' '));
        EXPECT_EQ(console->attr_at(0, r), 0x1E);
        EXPECT_EQ(console->attr_at(79, r), 0x1E);
    }
    // Erasing the display also sends the position home from 10,10.
    EXPECT_EQ(writer.column, 0);
    EXPECT_EQ(writer.row, 0);
}

TEST_F(ScreenWriterTest, FormFeedBlanksAndHomesWhateverTheMargin) {
    console->fill_pattern();
    // A form feed goes to column 0, not to the margin as a carriage return or a wrap would; the X
    // in column 0 shows it.
    writer.left_margin = 20;
    writer.attribute = 0x17;
    move_to(30, 8);
    put("\x0cX");
    EXPECT_EQ(console->picture()[0], "X");
    EXPECT_EQ(console->picture()[24], "");
    EXPECT_EQ(console->attr_at(50, 24), 0x17);
}

TEST_F(ScreenWriterTest, EraseLineBlanksFromThePositionInTheCurrentAttribute) {
    console->fill_pattern();
    writer.attribute = 0x2F;
    move_to(70, 3);
    // The 5 makes no difference here: the row is blanked from column 70 to its end. The checks on
    // column 69 and on the next row mark both limits of the erase.
    put("\x1b[5K");
    EXPECT_EQ(console->line(3).substr(70), std::string(10, ' '));
    EXPECT_EQ(console->attr_at(70, 3), 0x2F);
    EXPECT_NE(console->char_at(69, 3), ' ');
    EXPECT_NE(console->char_at(0, 4), ' ');
}

TEST_F(ScreenWriterTest, TabWritesSpacesToTheNextStop) {
    struct {
        // The stops lie at columns 4, 9, 14 and so on, five apart. From 3 one space reaches 4;
        // from 4, already on a stop, five go on to 9.
        int column, spaces;
    } cases[] = {{0, 4}, {3, 1}, {4, 5}, {5, 4}, {8, 1}, {9, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from column " << c.column);
        console->fill_pattern();
        writer.attribute = 0x1F;
        move_to(c.column, 6);
        put("\t");
        EXPECT_EQ(writer.column, c.column + c.spaces);
        EXPECT_EQ(console->line(6).substr(c.column, c.spaces), std::string(c.spaces, ' '));
        EXPECT_EQ(console->attr_at(c.column + c.spaces - 1, 6), 0x1F);
        // Holds because the pattern has no blank in this cell, so the picture must be filled again
        // for each case.
        EXPECT_NE(console->char_at(c.column + c.spaces, 6), ' ') << "one space too many";
    }
}

TEST_F(ScreenWriterTest, TabWrapsLikeAnyGlyph) {
    writer.left_margin = 2;
    move_to(79, 0);
    put("\t");  // 5 spaces: one on row 0, four on row 1 from the margin
    EXPECT_EQ(writer.row, 1);
    EXPECT_EQ(writer.column, 6);
}

TEST_F(ScreenWriterTest, BackspaceMovesLeftAndUpWithoutErasing) {
    struct {
        // From column 0 the position goes to the last column of the row above. On row 0 there is
        // none, so the row stays 0 while the column still becomes 79.
        int column, row, expected_column, expected_row;
    } cases[] = {{5, 3, 4, 3}, {0, 3, 79, 2}, {0, 0, 79, 0}};
    console->fill_pattern();
    const auto before = all_cells(*console);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.column << "," << c.row);
        move_to(c.column, c.row);
        put("\b");
        EXPECT_EQ(writer.column, c.expected_column);
        EXPECT_EQ(writer.row, c.expected_row);
    }
    EXPECT_EQ(all_cells(*console), before);
}

TEST_F(ScreenWriterTest, BellIsIgnoredAndLineFeedKeepsTheColumn) {
    move_to(7, 2);
    // The a and b fill columns 7 and 8, the bell takes no cell, and the line feed keeps column 9
    // for the c. Only the carriage return brings the d to column 0.
    put("a\x07" "b\nc\rd");
    EXPECT_EQ(console->picture()[2], "       ab");
    EXPECT_EQ(console->picture()[3], "d        c");
}

TEST_F(ScreenWriterTest, AFullWidthLineWrapsAtOnceToTheMargin) {
    move_to(0, 4);
    put(std::string(80, 'x'));
    // The wrap happens as the 80th character is written, not when the next one arrives, so the
    // position is already on row 5.
    EXPECT_EQ(writer.column, 0);
    EXPECT_EQ(writer.row, 5);
    EXPECT_EQ(console->line(4), std::string(80, 'x'));

    writer.left_margin = 10;
    move_to(75, 7);
    // Five letters fit in columns 75 to 79. The f and g continue from the margin in columns 10 and
    // 11, which leaves the position at 12.
    put("abcdefg");
    EXPECT_EQ(console->line(7).substr(75), "abcde");
    EXPECT_EQ(console->line(8).substr(10, 2), "fg");
    EXPECT_EQ(writer.column, 12);
}

TEST_F(ScreenWriterTest, WritingTheLastCellScrollsTheScreen) {
    screen::screen_printf_at(0, 0, "top");
    screen::screen_printf_at(0, 1, "second");
    writer.attribute = 0x1E;
    move_to(79, 24);
    // The Z goes into the last cell first. The wrap that follows then scrolls, which is why it
    // ends up on row 23.
    put("Z");
    EXPECT_EQ(console->picture()[0], "second");
    EXPECT_EQ(console->line(23).back(), 'Z');
    EXPECT_EQ(console->line(24), std::string(80, ' '));
    EXPECT_EQ(console->attr_at(0, 24), 0x1E) << "freed row blanked in the current attribute";
    EXPECT_EQ(writer.row, 24);
    EXPECT_EQ(writer.column, 0);
}

TEST_F(ScreenWriterTest, LineFeedOnTheLastRowScrolls) {
    screen::screen_printf_at(0, 24, "bottom");
    move_to(3, 24);
    put("\n");
    EXPECT_EQ(console->picture()[23], "bottom");
    EXPECT_EQ(writer.row, 24);
    // The scroll moves the text up, not the drawing column: it stays 3, as for a line feed on any
    // other row.
    EXPECT_EQ(writer.column, 3);
}

TEST_F(ScreenWriterTest, ScrollScreenByAllRowsBlanksEverything) {
    console->fill_pattern();
    screen::scroll_screen(25);
    EXPECT_EQ(console->text(), std::string(25, '\n'));
    console->fill_pattern();
    screen::scroll_screen(100);  // more rows than the screen: the same
    EXPECT_EQ(console->text(), std::string(25, '\n'));
}

struct ColourCodeCase {
    char code;
    std::uint8_t expected;
};

TEST_F(ScreenWriterTest, ColourCodesSelectFromTheTable) {
    // Digits select entries 0 to 9, letters in either case 10 to 35. The characters between them
    // count back from A as 10: the colon, seven below, gives 3 and the at sign, one below, gives
    // 9.
    const ColourCodeCase cases[] = {
        {'0', 0x07}, {'4', 0x1F}, {'9', 0x03}, {'A', 0x02}, {'H', 0xE4}, {'U', 0x0F},
        {'u', 0x0F}, {'z', 0x3F}, {'Z', 0x3F},
        {':', 0x05}, {'@', 0x03},  // between 9 and A: the entries of 3 and 9
    };
    for (const auto& c : cases) {
        // Starts from a value that no listed code is expected to give, so a code that did nothing
        // would be noticed.
        writer.attribute = 0x4E;
        put(std::string("\x03") + c.code);
        EXPECT_EQ(writer.attribute, c.expected) << "code " << c.code;
    }
    EXPECT_EQ(console->text(), std::string(25, '\n')) << "codes are never displayed";
}

TEST_F(ScreenWriterTest, ColourCodesOutsideTheTableChangeNothing) {
    // The neighbours just outside the ranges, a byte above 0x7F and byte 3 itself. Each is still
    // used up as the code character: nothing is shown and the interpreter is idle afterwards, so a
    // second byte 3 does not open a new code.
    for (unsigned char code : {static_cast<unsigned char>('['), static_cast<unsigned char>('/'),
                               static_cast<unsigned char>('}'), static_cast<unsigned char>(0xC8),
                               static_cast<unsigned char>(3)}) {
        SCOPED_TRACE(testing::Message() << "code " << int(code));
        writer.attribute = 0x4E;
        put(std::string("\x03") + static_cast<char>(code));
        EXPECT_EQ(writer.attribute, 0x4E);
        EXPECT_TRUE(writer.escape.idle());
    }
    EXPECT_EQ(console->text(), std::string(25, '\n'));
}

TEST_F(ScreenWriterTest, ColourCodeTableMatchesTheManual) {
    const std::uint8_t expected[36] = {0x07, 0x0B, 0x0E, 0x05, 0x1F, 0x0A, 0x0C, 0x09, 0x06, 0x03, 0x02, 0x0D,
                                       0x4F, 0x4E, 0x43, 0x47, 0x21, 0xE4, 0xE1, 0x1E, 0x13, 0x17, 0x5F, 0x30,
                                       0x70, 0x74, 0x71, 0x7F, 0x7C, 0x79, 0x0F, 0x40, 0x10, 0x50, 0x2F, 0x3F};
    for (int i = 0; i < 36; ++i) EXPECT_EQ(screen::colour_code_attribute(i), expected[i]) << i;
    // Indexed by the ANSI colour number, with the display colour as a digit: entry 1, red, is 4
    // and entry 4, blue, is 1.
    EXPECT_STREQ(screen::AnsiColourMap, "04261537");
    writer.attribute = 0x33;
    // 36 and -1 are the first indexes past either end of the 36 entries; both leave the attribute
    // alone.
    screen::set_colour_code(36);
    screen::set_colour_code(-1);
    EXPECT_EQ(writer.attribute, 0x33);
}

TEST_F(ScreenWriterTest, DisabledColourCodesShowByteThreeAsAGlyph) {
    writer.colour_codes_enabled = 0;
    // With the codes off, byte 3 takes a cell of its own and the U after it is ordinary text, not
    // a colour.
    put("\x03U!");
    EXPECT_EQ(console->char_at(0, 0), 3);
    EXPECT_EQ(console->char_at(1, 0), 'U');
    EXPECT_EQ(writer.attribute, 7);
}

TEST_F(ScreenWriterTest, PendingStatePersistsAcrossCalls) {
    // A new print position doesn't clear an open code or sequence. The U of the second call
    // completes the byte 3 from here, giving 0x0F, and the third call turns "1;3" into 1;34,
    // giving 0x09.
    screen::screen_printf_at(0, 0, "ab\x03");
    screen::screen_printf_at(0, 1, "Ucd\x1b[1;3");
    screen::screen_printf_at(0, 2, "4mef");
    EXPECT_EQ(console->picture()[0], "ab");
    EXPECT_EQ(console->picture()[1], "cd");
    EXPECT_EQ(console->attr_at(0, 1), 0x0F);
    EXPECT_EQ(console->picture()[2], "ef");
    EXPECT_EQ(console->attr_at(0, 2), 0x09);
}

TEST_F(ScreenWriterTest, CarriageReturnInsideABoxReturnsToItsInnerColumn) {
    std::int16_t column = 5, row = 3;
    char title[] = "";
    screen::open_box(column, row, 20, 6, 0x1F, nullptr, title);
    // The box at 5,3 has its first inner cell at 6,4, and each carriage return goes back to column
    // 6. Cursor home still means the corner of the whole screen, not of the box.
    screen::screen_printf("one\r\ntwo\r\n\x1b[Hcorner");
    EXPECT_EQ(chars(6, 4, 3), "one");
    EXPECT_EQ(chars(6, 5, 3), "two");
    EXPECT_EQ(console->picture()[0], "corner");
}

TEST_F(ScreenWriterTest, OverlongSequencesAreAbandonedSafely) {
    // 39 bytes before the final still fit and are executed.
    move_to(0, 0);
    // The 5 and 38 semicolons make the 39 bytes. The B then uses the first number and moves down
    // five rows.
    put("\x1b[5" + std::string(38, ';') + "B");
    EXPECT_EQ(writer.row, 5);

    // A 40th byte before the final abandons the sequence; what follows shows.
    move_to(0, 2);
    put("\x1b[5" + std::string(39, ';') + "By");
    EXPECT_TRUE(writer.escape.idle());
    EXPECT_EQ(writer.row, 2);
    EXPECT_EQ(console->picture()[2], "By");

    // A flood of parameter bytes never runs past the buffer.
    writer.attribute = 0x07;
    // The sequence is given up after its first 40 bytes. The remaining digits, the m and the z are
    // shown as text, wrapping and scrolling, so the z is the last character on the current row.
    put("\x1b[" + std::string(5000, '4') + "m" + "z");
    EXPECT_EQ(writer.attribute, 0x07);
    EXPECT_EQ(console->picture()[writer.row].back(), 'z');
}

TEST_F(ScreenWriterTest, ParametersBeyondTheTenthAndLongNumbersAreCut) {
    writer.attribute = 0x07;
    // Nine zeros and the 44 are the ten that count, so only the blue background is applied: 0x17.
    put("\x1b[0;0;0;0;0;0;0;0;0;44;31m");  // the 11th (31) is ignored
    EXPECT_EQ(writer.attribute, 0x17);

    writer.attribute = 0x07;
    // Nine digits read give 4, which changes nothing. Reading one digit more would give 44 and
    // turn the attribute into 0x17.
    put("\x1b[000000004400m");  // only "000000004" is read
    EXPECT_EQ(writer.attribute, 0x07);

    writer.attribute = 0x07;
    // Blanks in front of a number are skipped.
    put("\x1b[   44m");
    EXPECT_EQ(writer.attribute, 0x17);

    // A long count keeps only its low 16 bits, as a signed number: 20 nines
    // are -1 (one row up), 100000 is -31072; the row is then clamped.
    struct Down {
        const char* count;
        int row;   // from row 10
    };
    for (const Down& d : {Down{"99999999999999999999", 9}, Down{"65537", 11}, Down{"32767", 24}, Down{"100000", 0}}) {
        move_to(0, 10);
        put(std::string("\x1b[") + d.count + "B");
        EXPECT_EQ(writer.row, d.row) << d.count;
        EXPECT_EQ(writer.column, 0) << d.count;
    }
}

TEST_F(ScreenWriterTest, PrintAtDoesNotMoveTheVisibleCursor) {
    console->set_cursor_position(3, 3);
    screen::screen_printf_at(10, 5, "%s=%d", "n", 42);
    EXPECT_EQ(console->picture()[5], "          n=42");
    int c, r;
    console->get_cursor_position(c, r);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(r, 3);
    // The drawing position does move: four characters from column 10 leave it at 14.
    EXPECT_EQ(writer.column, 14);
}

TEST_F(ScreenWriterTest, OnlyPrintfAndPutchMoveTheVisibleCursor) {
    // Panels are redrawn with the other routines; the cursor must not wander.
    struct {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*write)();
    } stay[] = {
        {"screen_putc", [] { screen::screen_putc('p'); }},
        {"screen_printf_at", [] { screen::screen_printf_at(10, 5, "at"); }},
        {"screen_printf_eol", [] { screen::screen_printf_eol(10, 6, "eol"); }},
    };
    for (const auto& c : stay) {
        console->set_cursor_position(3, 3);
        // The drawing position is set apart from the visible cursor, so a routine that copied one
        // to the other would be caught.
        move_to(40, 12);
        c.write();
        int column, row;
        console->get_cursor_position(column, row);
        EXPECT_EQ(column, 3) << c.what;
        EXPECT_EQ(row, 3) << c.what;
    }
    EXPECT_EQ(console->char_at(40, 12), 'p') << "screen_putc writes at the drawing position";
}

TEST_F(ScreenWriterTest, PrintfContinuesAtTheVisibleCursorAndLeavesItAfterTheText) {
    screen::set_cursor(4, 2);
    screen::screen_printf("ab");
    // Picks up at the cursor that the first call left after "ab", so the c joins it. The line end
    // then puts the d at the start of row 3.
    screen::screen_printf("c\r\n");
    screen::screen_putch('d');
    EXPECT_EQ(console->picture()[2], "    abc");
    EXPECT_EQ(console->picture()[3], "d");
    int c, r;
    console->get_cursor_position(c, r);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(r, 3);
    std::int16_t gc, gr;
    screen::get_cursor(gc, gr);
    EXPECT_EQ(gc, 1);
    EXPECT_EQ(gr, 3);
}

TEST_F(ScreenWriterTest, PrintfEolBlanksTheRestOfTheRow) {
    console->fill_pattern();
    writer.attribute = 0x1E;
    screen::screen_printf_eol(2, 6, "%s", "abc");
    // Three letters and 75 blanks fill the 78 columns from column 2 to the right edge.
    EXPECT_EQ(console->line(6).substr(2), "abc" + std::string(75, ' '));
    EXPECT_EQ(console->attr_at(79, 6), 0x1E);
    EXPECT_NE(console->char_at(0, 6), ' ');
}

TEST_F(ScreenWriterTest, OneFormattedCallWritesAtMost255Characters) {
    screen::screen_printf_at(0, 0, "%s", std::string(400, 'q').c_str());
    // 255 characters fill three rows of 80, which is 240, and leave 15 on the fourth.
    EXPECT_EQ(writer.row, 3);
    EXPECT_EQ(writer.column, 255 - 240);
    // The unformatted routine has no such limit: all 400 characters are written, exactly five
    // rows, so the position ends at the start of row 15.
    screen::screen_puts_at(0, 10, std::string(400, 'r').c_str());
    EXPECT_EQ(writer.row, 15);
    EXPECT_EQ(writer.column, 0);
    // The other formatted forms cut the same way.
    screen::screen_printf_eol(0, 16, "%s", std::string(400, 's').c_str());
    EXPECT_EQ(writer.row, 19);
    EXPECT_EQ(writer.column, 255 - 240);
    // The rest of the row is blanked from where the cut text ends, not from where the call began.
    EXPECT_EQ(console->line(19), std::string(15, 's') + std::string(65, ' '));
    // Starting on row 20 leaves room for the four rows used, so no scroll shifts the rows checked
    // here.
    screen::set_cursor(0, 20);
    screen::screen_printf("%s", std::string(400, 't').c_str());
    std::int16_t column = 0, row = 0;
    screen::get_cursor(column, row);
    EXPECT_EQ(row, 23);
    EXPECT_EQ(column, 255 - 240);
}

TEST_F(ScreenWriterTest, PositionsOffTheScreenNeverWriteOutsideIt) {
    console->fill_pattern();
    const auto before = all_cells(*console);
    screen::screen_printf_at(-5, -5, "abc");
    screen::screen_printf_at(-20, 3, "\tabc");
    screen::screen_printf_at(0, 40, "abc");
    screen::screen_printf_at(0, -1, "\x1b[K");
    // clear_to_eol takes the row first, unlike the print routines, which take the column first.
    // Row 25 is one past the last.
    screen::clear_to_eol(25, 0);
    screen::clear_to_eol(-1, 0);
    screen::clear_to_eol(3, 100);
    // Printing starts from the visible cursor, so this tries a start far outside the screen; the
    // backspaces then move the position without writing.
    screen::set_cursor(30000, 30000);
    screen::screen_printf("\b\b");
    EXPECT_EQ(all_cells(*console), before);

    // The H, e and first l fall on columns -3 to -1 and are not shown. Drawing picks up at column
    // 0 with the second l.
    screen::screen_printf_at(-3, 2, "Hello");
    EXPECT_EQ(console->char_at(0, 2), 'l');
    EXPECT_EQ(console->char_at(1, 2), 'o');
}

TEST_F(ScreenWriterTest, ClearToEolFromANegativeColumnBlanksTheWholeRow) {
    console->fill_pattern();
    // A negative column counts as 0, so the blanking covers the 80 cells of row 2.
    screen::clear_to_eol(2, -5);
    EXPECT_EQ(console->line(2), std::string(80, ' '));
}

}  // namespace
