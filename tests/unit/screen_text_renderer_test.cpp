/*
 * Checks how message bytes become a grid of 16-bit cells, with the character in the low byte and
 * the attribute in the high byte, and which line count comes back. The table cases go through
 * render(), which lays a text out in a buffer filled with junk and hands back the cells with the
 * count. One table compares characters and counts, the other the attributes of chosen cells.
 * Single tests add empty input, a buffer without rows and random bytes. The last test checks the
 * byte offsets at which the laid-out rows begin.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "screen/screen_writer.h"
#include "screen/text_renderer.h"

using namespace std::string_literals;

namespace {

// Small enough that a short literal can wrap, fill the buffer or run past the last row.
constexpr int kColumns = 10;
constexpr int kRows = 4;

struct Rendered {
    std::vector<std::uint16_t> buffer;
    // Must be the width the buffer was rendered with: it turns row and column into an index and
    // the buffer size into a row count.
    int columns = kColumns;
    int lines = 0;

    std::uint8_t char_at(int row, int column) const { return buffer[row * columns + column] & 0xFF; }
    std::uint8_t attr_at(int row, int column) const { return buffer[row * columns + column] >> 8; }

    // Each row's characters with trailing blanks removed; empty rows at the end dropped.
    std::vector<std::string> rows() const {
        // Only blank rows at the end are dropped. Those above a filled row stay as empty strings,
        // so an expected list still shows which row the text landed on.
        std::vector<std::string> out;
        const int row_count = static_cast<int>(buffer.size()) / columns;
        for (int r = 0; r < row_count; ++r) {
            std::string s;
            for (int c = 0; c < columns; ++c) s += static_cast<char>(char_at(r, c));
            while (!s.empty() && s.back() == ' ') s.pop_back();
            out.push_back(s);
        }
        while (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    }
};

Rendered render(const std::string& text, int columns = kColumns, int rows = kRows) {
    Rendered r;
    r.columns = columns;
    // Junk in the buffer first: rendering must start from a clean buffer.
    r.buffer.assign(static_cast<std::size_t>(columns) * rows, 0x4E58);
    // Passed as unsigned bytes with an explicit size, so bytes from 0x80 up keep their value and a
    // NUL inside the text doesn't end it.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    r.lines = screen::render_message_text(r.buffer, columns, {bytes, text.size()});
    return r;
}

struct LayoutCase {
    const char* name;
    std::string text;
    std::vector<std::string> rows;
    int lines;
};

// GoogleTest finds this by argument type and prints the case name instead of dumping the struct
// with its control bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class RendererLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RendererLayout, PlacesCharactersAndCountsLines) {
    const LayoutCase& c = GetParam();
    const Rendered r = render(c.text);
    EXPECT_EQ(r.rows(), c.rows);
    // The count is the row where the position ends, at most the number of rows, not the number of
    // line feeds seen. "ab\r\n" followed by a cursor home gives 0, because the position is back on
    // row 0.
    EXPECT_EQ(r.lines, c.lines);
}

// The 20 bytes are counted after ESC and the bracket: 19 ones and a 2 here, 18 zeros with "5C"
// below. The first is dropped whole and the X after it is plain text; the second still moves 5
// columns right.
const std::string k20NonFinal = "\x1b[" + std::string(19, '1') + "2";        // 20 bytes, no final
const std::string k20WithFinal = "\x1b[" + std::string(18, '0') + "5C";      // final is the 20th byte

INSTANTIATE_TEST_SUITE_P(
    Table, RendererLayout,
    ::testing::Values(
        LayoutCase{"WordWithoutLineEnd", "Hello", {"Hello"}, 0},
        LayoutCase{"WordWithLineEnd", "Hello\r\n", {"Hello"}, 1},
        LayoutCase{"LongLineWrapsAtCell", "abcdefghijklm", {"abcdefghij", "klm"}, 1},
        LayoutCase{"LongLineWithLineEnd", "abcdefghijklm\r\n", {"abcdefghij", "klm"}, 2},
        LayoutCase{"IgnoredControls", "a\x01\x02\x07\tb\x1a"s + "c", {"abc"}, 0},
        LayoutCase{"HiddenMarkerHidesNextByte", "\x04" "0text\r\n", {"text"}, 1},
        LayoutCase{"SecondHiddenMarkerHidesOnlyItself", "a\x04" "bc\x04" "d", {"acd"}, 0},
        LayoutCase{"HiddenMarkerAgainAfterCR", "\x04xa\r\n\x04yb", {"a", "b"}, 1},
        LayoutCase{"BackspaceOverwrites", "ab\bc", {"ac"}, 0},
        LayoutCase{"BackspaceAtColumnZeroGoesToRowAbove", "abc\r\n\bX", {"abc      X"}, 1},
        LayoutCase{"BackspaceAtFirstCell", "\bX", {"X"}, 0},
        LayoutCase{"LineFeedKeepsColumn", "ab\ncd", {"ab", "  cd"}, 1},
        LayoutCase{"CarriageReturnToColumnZero", "abc\rX", {"Xbc"}, 0},
        LayoutCase{"FormFeedClears", "abc\r\ndef\x0cX", {"X"}, 0},
        LayoutCase{"EscWithoutBracketDropsTwoBytes", "\x1bXab", {"ab"}, 0},
        LayoutCase{"EscAtEnd", "ab\x1b", {"ab"}, 0},
        LayoutCase{"CursorPosition", "\x1b[3;5HX", {"", "", "    X"}, 2},
        LayoutCase{"CursorHomeEmpty", "ab\r\n\x1b[HX", {"Xb"}, 0},
        LayoutCase{"CursorHomeZeros", "ab\r\n\x1b[0;0fX", {"Xb"}, 0},
        LayoutCase{"CursorPositionClampedToLastColumn", "\x1b[1;99HX", {"         X"}, 1},
        LayoutCase{"ForwardToLastColumn", "\x1b[999CX", {"         X"}, 1},
        LayoutCase{"DownPastLastRowEndsAtNextCharacter", "a\x1b[999BX", {"a"}, kRows},
        LayoutCase{"UpDownZeroCountsAsOne", "\x1b[2B\x1b[0AX", {"", "X"}, 1},
        LayoutCase{"BackAndForward", "abc\x1b[DX\x1b[CY", {"abX Y"}, 0},
        LayoutCase{"NegativeCountMovesBack", "abc\x1b[-1CX", {"abX"}, 0},
        LayoutCase{"CountKeepsLow16Bits", "\x1b[65537CX", {" X"}, 0},
        LayoutCase{"UnknownFinalRunsIntoText", "ab\r\n\x1b[?25hHello", {"ello"}, 0},
        LayoutCase{"RestoreBeforeSaveGoesHome", "abc\x1b[uX", {"Xbc"}, 0},
        LayoutCase{"SaveAndRestore", "a\x1b[sbcd\x1b[uX", {"aXcd"}, 0},
        LayoutCase{"EraseDisplay", "abc\r\ndef\x1b[2JX", {"X"}, 0},
        LayoutCase{"EraseDisplayOtherParametersDoNothing", "abc\x1b[J\x1b[1JX", {"abcX"}, 0},
        LayoutCase{"EraseLineFromColumn", "abcdef\r\x1b[3C\x1b[KX", {"abcX"}, 0},
        LayoutCase{"LineFeedPastLastRowEnds", "a\r\nb\r\nc\r\nd\r\n\re", {"a", "b", "c", "d"}, kRows},
        LayoutCase{"FullBufferEndsRendering", std::string(kColumns * kRows, 'x') + "\r\nmore",
                   {"xxxxxxxxxx", "xxxxxxxxxx", "xxxxxxxxxx", "xxxxxxxxxx"}, kRows},
        LayoutCase{"SequenceOf20BytesWithoutFinalIsDropped", "ab" + k20NonFinal + "X", {"abX"}, 0},
        LayoutCase{"FinalAsTwentiethByteActs", k20WithFinal + "X", {"     X"}, 0},
        LayoutCase{"TextEndsInsideSequence", "ab\x1b[12", {"ab"}, 0},
        LayoutCase{"NulEndsSequenceWithoutAction", "ab\x1b[5\0X"s, {"abX"}, 0},
        LayoutCase{"EraseLineOnRowPastEnd", "ab\x1b[999B\x1b[K", {"ab"}, kRows},
        LayoutCase{"ColourCodeAtEnd", "ab\x03", {"ab"}, 0},
        LayoutCase{"ColourCodeCharacterIsNotShown", "\x03[ab", {"ab"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct AttributeCase {
    const char* name;
    std::string text;
    // Only the cells listed are compared; an empty list checks nothing on that row.
    std::vector<std::uint8_t> attributes;   // of the cells of row 0 from column 0
    std::vector<std::uint8_t> next_row;     // of row 1 from column 0
};

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }

class RendererAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(RendererAttributes, GivesCellsTheirAttributes) {
    const AttributeCase& c = GetParam();
    const Rendered r = render(c.text);
    for (std::size_t i = 0; i < c.attributes.size(); ++i)
        EXPECT_EQ(r.attr_at(0, static_cast<int>(i)), c.attributes[i]) << "row 0, column " << i;
    for (std::size_t i = 0; i < c.next_row.size(); ++i)
        EXPECT_EQ(r.attr_at(1, static_cast<int>(i)), c.next_row[i]) << "row 1, column " << i;
}

// A colour code lasts until the carriage return, which puts 0x07 back, while a colour set by an
// ANSI sequence carries on to the next row. For 1;31;44 the attribute goes from 0x07 to 0x0F, 0x0C
// and 0x1C. Reverse then swaps the two 3-bit colours and leaves the brightness bit in place: 0x1C
// becomes 0x49.
INSTANTIATE_TEST_SUITE_P(
    Table, RendererAttributes,
    ::testing::Values(
        AttributeCase{"ColourCodeUntilCarriageReturn", "\x03" "4ab\r\nc", {0x1F, 0x1F, 0x07}, {0x07}},
        AttributeCase{"ColonSelectsEntryThree", "\x03:a\x03" "3b", {0x05, 0x05}, {}},
        AttributeCase{"LowerCaseLetterCode", "\x03" "ab\x03Zc", {0x02, 0x3F}, {}},
        AttributeCase{"UnknownCodeCharacterKeepsAttribute", "\x03" "4a\x03~b", {0x1F, 0x1F}, {}},
        AttributeCase{"AnsiColourSurvivesCarriageReturn", "\x1b[31mab\r\nc", {0x04, 0x04}, {0x04}},
        AttributeCase{"InvalidColourCodeStillRestoresAtCR", "\x1b[31m\x03[ab\r\nc", {0x04, 0x04}, {0x07}},
        AttributeCase{"BrightRedOnBlueThenReverseThenReset", "\x1b[1;31;44mA\x1b[7mB\x1b[mC", {0x1C, 0x49, 0x07}, {}},
        AttributeCase{"BlinkAndConceal", "\x1b[5mA\x1b[0;8mB", {0x87, 0x00}, {}},
        AttributeCase{"IgnoredRenditions", "\x1b[32m\x1b[2;3;4;6;99mA", {0x02}, {}},
        AttributeCase{"TenthParameterApplies", "\x1b[;;;;;;;;;44mA", {0x17}, {}},
        AttributeCase{"EleventhParameterIgnored", "\x1b[;;;;;;;;;;44mA", {0x07}, {}},
        // "1;" is one parameter, no 0 after it takes the brightness back;
        // ";1" is two, and the empty one resets the green.
        AttributeCase{"SemicolonEndsAParameter", "\x1b[1;mA\x1b[32m\x1b[;1mB", {0x0F, 0x0F}, {}},
        AttributeCase{"FormFeedBlanksInCurrentAttribute", "ab\x1b[44m\x0c", {0x17, 0x17, 0x17}, {0x17}},
        AttributeCase{"EraseLineInCurrentAttribute", "abcd\r\x1b[2C\x1b[42m\x1b[K", {0x07, 0x07, 0x27, 0x27}, {0x07}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Renderer, StoresHighBytesAndNulAsCharacters) {
    // A NUL in plain text takes a cell like any other byte, so the A lands in column 3; inside a
    // sequence it would end the sequence instead.
    const Rendered r = render("\xb0\xff\0A"s);
    EXPECT_EQ(r.char_at(0, 0), 0xB0);
    EXPECT_EQ(r.char_at(0, 1), 0xFF);
    EXPECT_EQ(r.char_at(0, 2), 0x00);
    EXPECT_EQ(r.char_at(0, 3), 'A');
}

TEST(Renderer, EmptyTextBlanksTheWholeBuffer) {
    const Rendered r = render("");
    EXPECT_EQ(r.lines, 0);
    // 0x0720 is a space in attribute 0x07. Any cell still holding render()'s 0x4E58 fails here.
    for (std::uint16_t cell : r.buffer) EXPECT_EQ(cell, 0x0720);
}

TEST(Renderer, EightyColumnPositioning) {
    const Rendered r = render("\x1b[10;5HX", 80, 25);
    // The sequence counts rows and columns from 1, row first, so 10;5 is cell row 9, column 4.
    EXPECT_EQ(r.char_at(9, 4), 'X');
    EXPECT_EQ(r.lines, 9);
}

TEST(Renderer, BufferWithoutRowsRendersNothing) {
    std::vector<std::uint16_t> empty;
    const std::uint8_t text[] = {'a', '\r', '\n'};
    EXPECT_EQ(screen::render_message_text(empty, 80, text), 0);
}

// Arbitrary bytes never write outside the buffer (the sanitizer build checks)
// and never count more lines than the buffer has.
TEST(Renderer, SurvivesArbitraryBytes) {
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    const std::string alphabet = "\x1b[;0123456789HfABCDsuJKm?-\x03\x04\b\n\r\x0c a"s + '\0';
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 300, ' ');
        // About half the bytes come from the alphabet of control and sequence characters. Purely
        // random bytes would seldom form a complete sequence. The tiny 7 x 3 buffer makes running
        // past its end common.
        for (char& c : text)
            c = random() % 2 ? alphabet[random() % alphabet.size()] : static_cast<char>(random() % 256);
        const Rendered r = render(text, 7, 3);
        ASSERT_GE(r.lines, 0);
        ASSERT_LE(r.lines, 3);
    }
}

}  // namespace

// Where the rows of a layout begin in the text, for keeping a line at the top
// through a change of width.
TEST(RenderedRowStarts, EachRowFromTheFirstByteReadOnIt) {
    // Marks a row on which no byte was read, such as one jumped over by a cursor move.
    constexpr std::size_t none = screen::kNoRowStart;
    struct Case {
        const char* name;
        std::string text;
        int columns;
        std::vector<std::size_t> starts;   // the first rows
    };
    // Offsets count every byte, including those that show nothing. In the wrapped case 25 x and
    // the line end take bytes 0 to 26, so z begins row 3 at 27. In the move down, ESC [ 3 B takes
    // bytes 1 to 4 and b begins row 3 at 5, with rows 1 and 2 unused.
    const Case cases[] = {
        {"lines", "ab\r\ncd\r\n", 80, {0, 4, none}},
        {"a line wrapped", std::string(25, 'x') + "\r\nz", 10, {0, 10, 20, 27, none}},
        {"a colour code costs no row", "\x03" "4ab\r\ncd", 80, {0, 6, none}},
        {"a move down skips rows", "a\x1b[3Bb", 80, {0, none, none, 5, none}},
        {"empty", "", 80, {none, none}},
    };
    for (const Case& c : cases) {
        const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size());
        const std::vector<std::size_t> starts = screen::rendered_row_starts(text, c.columns, 10);
        // Asserted first because the comparison below takes a slice from the front, which must not
        // reach past the end of the result.
        ASSERT_EQ(starts.size(), 10u) << c.name;
        EXPECT_EQ(std::vector<std::size_t>(starts.begin(), starts.begin() + static_cast<long>(c.starts.size())), c.starts)
            << c.name;
    }
}
