// The presenter's output read back through a real terminal emulator, in
// process: what the terminal shows must be the cell array.
#include "platform/terminal_presenter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "e2e/vterm_screen.h"
#include "platform/cp437.h"

namespace {

using platform::CursorShape;
using platform::TerminalCapabilities;
using platform::TerminalPresenter;

// A cell array of 80 x 25 cells, blank in attribute 7.
struct Cells {
    Cells(int columns = 80, int rows = 25)
        : columns(columns), rows(rows), bytes(static_cast<std::size_t>(columns) * rows * 2) {
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            bytes[i] = ' ';
            bytes[i + 1] = 7;
        }
    }
    void put(int column, int row, std::uint8_t ch, std::uint8_t attr) {
        std::size_t i = (static_cast<std::size_t>(row) * columns + column) * 2;
        bytes[i] = ch;
        bytes[i + 1] = attr;
    }
    void put_text(int column, int row, const std::string& text, std::uint8_t attr) {
        for (unsigned char ch : text) put(column++, row, ch, attr);
    }
    std::uint8_t ch(int column, int row) const { return bytes[(static_cast<std::size_t>(row) * columns + column) * 2]; }
    std::uint8_t attr(int column, int row) const {
        return bytes[(static_cast<std::size_t>(row) * columns + column) * 2 + 1];
    }
    int columns, rows;
    std::vector<std::uint8_t> bytes;
};

// The palette index a display colour shows as: "04261537" maps it to ANSI.
int ansi(int display_colour) {
    static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return map[display_colour & 7];
}

// Checks every cell of the emulator against the cell array as a user sees
// it: the glyph and the background; on a glyph that is not blank also the
// foreground (bright through 90-97 with 16 colours or more, through bold
// with 8) and blink. `context` names the case in failure messages.
void expect_same(const e2e::VtermScreen& term, const Cells& cells, int colours = 256, bool utf8 = true,
                 const std::string& context = "") {
    int mismatches = 0;
    for (int row = 0; row < cells.rows && mismatches < 5; ++row)
        for (int column = 0; column < cells.columns && mismatches < 5; ++column) {
            const e2e::ScreenCell c = term.cell(row, column);
            const std::uint8_t a = cells.attr(column, row);
            const std::string glyph = platform::terminal_glyph(cells.ch(column, row), utf8);
            bool same = c.text == glyph && c.background == ansi(a >> 4);
            if (glyph != " ") {
                const bool bright_colours = colours >= 16;
                const int fg = ansi(a) + (a & 8 && bright_colours ? 8 : 0);
                same = same && c.foreground == fg && c.blink == bool(a & 0x80) &&
                       c.bold == (a & 8 && !bright_colours);
            }
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << context << " cell row " << row << " column " << column << ": shows '" << c.text
                              << "' fg " << c.foreground << " bg " << c.background << " bold " << c.bold
                              << " blink " << c.blink << ", wanted '" << glyph << "' attribute " << int(a);
            }
        }
}

TerminalCapabilities xterm(int colours = 256, bool utf8 = true) {
    return TerminalCapabilities::xterm_like(colours, utf8);
}

TEST(TerminalPresenter, ShowsEveryCodePage437GlyphAndNoControlBytes) {
    Cells cells;
    for (int b = 0; b < 256; ++b) cells.put(b % 64, b / 64, static_cast<std::uint8_t>(b), 0x07);
    TerminalPresenter p(xterm(), 80, 25);
    const std::string out = p.render(cells.bytes.data(), 0, 0, CursorShape::hidden);
    e2e::VtermScreen term(80, 25);
    term.feed(out);
    expect_same(term, cells);
    EXPECT_EQ(term.row_text(0).rfind(" ☺☻♥♦♣♠•◘", 0), 0u) << term.row_text(0);
    EXPECT_EQ(term.cell(2, 0x30).text, "░");  // 176
    EXPECT_EQ(term.cell(3, 0x31).text, "±");  // 241
    EXPECT_EQ(term.cell(3, 0x3F).text, " ");  // 255 shows blank
    // The only control bytes sent are those of our own sequences and cursor
    // moves (ESC, carriage return, line feed); no cell's byte goes out raw.
    for (unsigned char b : out)
        if (b < 0x20) {
            ASSERT_TRUE(b == 0x1B || b == '\r' || b == '\n') << int(b);
        }
}

TEST(TerminalPresenter, MapsAttributesToAnsiColours) {
    struct Case {
        std::uint8_t attr;
        int colours;
        int fg, bg;
        bool bold, blink;
    };
    const Case cases[] = {
        {0x07, 256, 7, 0, false, false},   // light grey on black
        {0x1E, 256, 11, 4, false, false},  // yellow on blue: bright through 90-97
        {0x8F, 256, 15, 0, false, true},   // bright white, blinking
        {0x4F, 16, 15, 1, false, false},   // white on red
        {0x63, 256, 6, 3, false, false},   // cyan on brown
        {0x1E, 8, 3, 4, true, false},      // 8 colours: bright is bold
        {0xE4, 8, 1, 3, false, true},      // red on brown, blinking
    };
    for (const Case& c : cases) {
        Cells cells;
        cells.put_text(10, 5, "Xy", c.attr);
        TerminalPresenter p(xterm(c.colours), 80, 25);
        e2e::VtermScreen term(80, 25);
        term.feed(p.render(cells.bytes.data(), 0, 0, CursorShape::hidden));
        for (int column : {10, 11}) {
            const e2e::ScreenCell cell = term.cell(5, column);
            SCOPED_TRACE(testing::Message() << "attribute " << int(c.attr) << " with " << c.colours << " colours");
            EXPECT_EQ(cell.foreground, c.fg);
            EXPECT_EQ(cell.background, c.bg);
            EXPECT_EQ(cell.bold, c.bold);
            EXPECT_EQ(cell.blink, c.blink);
        }
        EXPECT_EQ(term.cell(5, 12).foreground, 7) << "the next cell keeps attribute 7";
        EXPECT_FALSE(term.cell(5, 12).blink);
    }
}

TEST(TerminalPresenter, SendsOnlyWhatChanged) {
    Cells cells;
    cells.put_text(0, 0, "Hello", 0x1F);
    TerminalPresenter p(xterm(), 80, 25);
    e2e::VtermScreen term(80, 25);
    term.feed(p.render(cells.bytes.data(), 0, 0, CursorShape::hidden));

    EXPECT_EQ(p.render(cells.bytes.data(), 0, 0, CursorShape::hidden), "") << "nothing changed";

    // One move, and no colour change while the colours in effect are right.
    cells.put(40, 12, 'Z', 0x1F);
    const std::string out = p.render(cells.bytes.data(), 0, 0, CursorShape::hidden);
    EXPECT_EQ(out, "\x1b[13;41HZ");
    term.feed(out);
    expect_same(term, cells);

    // Two changed cells side by side need one move; a colour change only
    // what differs.
    cells.put_text(3, 20, "ab", 0x17);
    EXPECT_EQ(p.render(cells.bytes.data(), 0, 0, CursorShape::hidden), "\x1b[21;4H\x1b[37mab");
}

TEST(TerminalPresenter, StaysInStepWithTheTerminalOverManyChanges) {
    std::mt19937 random(7);
    Cells cells;
    TerminalPresenter p(xterm(), 80, 25);
    e2e::VtermScreen term(80, 25);
    term.feed(p.render(cells.bytes.data(), 0, 0, CursorShape::hidden));
    for (int round = 0; round < 40; ++round) {
        const int changes = 1 + random() % 200;
        for (int i = 0; i < changes; ++i) {
            // Bias towards the edges, where wrapping and scrolling would show.
            int column = random() % 4 == 0 ? 79 : static_cast<int>(random() % 80);
            int row = random() % 4 == 0 ? 24 : static_cast<int>(random() % 25);
            cells.put(column, row, static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()));
        }
        term.feed(p.render(cells.bytes.data(), static_cast<int>(random() % 80), static_cast<int>(random() % 25),
                           round % 2 ? CursorShape::normal : CursorShape::hidden));
        expect_same(term, cells);
        if (HasFailure()) break;
    }
    EXPECT_TRUE(term.scrollback().empty()) << "the screen never scrolled";
}

TEST(TerminalPresenter, ShowsTheCursorWhereAndHowTheConsoleHasIt) {
    Cells cells;
    TerminalPresenter p(xterm(), 80, 25);
    e2e::VtermScreen term(80, 25);
    term.feed(p.render(cells.bytes.data(), 5, 5, CursorShape::hidden));
    EXPECT_FALSE(term.cursor().visible);

    term.feed(p.render(cells.bytes.data(), 12, 7, CursorShape::normal));
    EXPECT_TRUE(term.cursor().visible);
    EXPECT_EQ(term.cursor().shape, e2e::ScreenCursor::underline);
    EXPECT_EQ(term.cursor().row, 7);
    EXPECT_EQ(term.cursor().column, 12);

    term.feed(p.render(cells.bytes.data(), 200, -3, CursorShape::solid));  // off the screen: clamped
    EXPECT_EQ(term.cursor().shape, e2e::ScreenCursor::block);
    EXPECT_EQ(term.cursor().row, 0);
    EXPECT_EQ(term.cursor().column, 79);

    term.feed(p.render(cells.bytes.data(), 0, 0, CursorShape::hidden));
    EXPECT_FALSE(term.cursor().visible);

    term.feed(p.restore_sequence());
    EXPECT_TRUE(term.cursor().visible);
}

TEST(TerminalPresenter, LeavesTheShapeAloneWithoutShapeControl) {
    TerminalCapabilities caps = xterm();
    caps.cursor_style.clear();
    caps.cursor_style_reset.clear();
    Cells cells;
    TerminalPresenter p(caps, 80, 25);
    const std::string out = p.render(cells.bytes.data(), 1, 1, CursorShape::solid);
    EXPECT_EQ(out.find(" q"), std::string::npos);
    EXPECT_EQ(p.restore_sequence().find(" q"), std::string::npos);
}

TEST(TerminalPresenter, FallsBackToAsciiWithoutUtf8) {
    Cells cells;
    cells.put_text(0, 0, "\xda\xc4\xbf", 0x07);
    cells.put_text(0, 1, "\xb3\xb0\xb3", 0x07);
    cells.put_text(0, 2, "\xc0\xc4\xd9\xf1\x01\x1b\x7f\x82", 0x07);
    TerminalPresenter p(xterm(8, false), 80, 25);
    const std::string out = p.render(cells.bytes.data(), 0, 0, CursorShape::hidden);
    for (unsigned char b : out) {
        ASSERT_LT(b, 0x80) << "no byte beyond ASCII";
        if (b < 0x20) {
            ASSERT_TRUE(b == 0x1B || b == '\r' || b == '\n') << int(b);
        }
    }
    e2e::VtermScreen term(80, 25);
    term.feed(out);
    EXPECT_EQ(term.row_text(0), "+-+");
    EXPECT_EQ(term.row_text(1), "|:|");
    EXPECT_EQ(term.row_text(2), "+-++????");
}

TEST(TerminalPresenter, RepaintsWholeOnASmallerTerminalWithoutSpilling) {
    Cells cells;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            cells.put(column, row, static_cast<std::uint8_t>('A' + (row + column) % 26), 0x1E);
    TerminalPresenter p(xterm(), 80, 25);
    p.render(cells.bytes.data(), 0, 0, CursorShape::hidden);

    // The window shrank: the terminal reflowed it into garbage.
    e2e::VtermScreen term(60, 20);
    term.feed("garbage everywhere\r\nmore garbage");
    p.set_terminal_size(60, 20);
    p.repaint_all();
    term.feed(p.render(cells.bytes.data(), 70, 22, CursorShape::normal));
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 60; ++column)
            ASSERT_EQ(term.cell(row, column).text, std::string(1, static_cast<char>('A' + (row + column) % 26)))
                << "row " << row << " column " << column;
    EXPECT_TRUE(term.scrollback().empty());
    EXPECT_EQ(term.cursor().row, 19);
    EXPECT_EQ(term.cursor().column, 59);
}

TEST(TerminalPresenter, NeverWritesTheLastCellWhereThatScrolls) {
    TerminalCapabilities caps = xterm();
    caps.last_cell_scrolls = true;
    Cells cells;
    cells.put(79, 24, 'X', 0x07);
    cells.put(78, 24, 'W', 0x07);
    cells.put(79, 23, 'V', 0x07);
    TerminalPresenter p(caps, 80, 25);
    e2e::VtermScreen term(80, 25);
    term.feed(p.render(cells.bytes.data(), 0, 0, CursorShape::hidden));
    EXPECT_EQ(term.cell(24, 78).text, "W");
    EXPECT_EQ(term.cell(23, 79).text, "V");
    EXPECT_EQ(term.cell(24, 79).text, " ");
}

TEST(TerminalPresenter, FirstRenderClearsAndDrawsExplicitColours) {
    Cells cells;
    TerminalPresenter p(xterm(), 80, 25);
    e2e::VtermScreen term(80, 25);
    term.feed("\x1b[31mleftover text");
    term.feed(p.render(cells.bytes.data(), 0, 0, CursorShape::hidden));
    EXPECT_EQ(term.text(), std::string(25, '\n'));
    // Blank cells are light grey on black, not the terminal's default colours.
    EXPECT_EQ(term.cell(10, 10).foreground, 7);
    EXPECT_EQ(term.cell(10, 10).background, 0);
}

}  // namespace
