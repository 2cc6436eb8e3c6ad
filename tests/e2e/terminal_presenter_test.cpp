// The presenter's output read back through a real terminal emulator, in
// process: what the terminal shows must be the cell array.
#include "platform/terminal/terminal_presenter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <random>
#include <regex>
#include <vector>

#include "platform/terminal/cp437.h"
#include "platform/terminal/terminfo.h"
#include "support/vterm_screen.h"
#include "e2e/sgr_scan.h"

namespace {

using platform::ColourMode;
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

// The VGA palette as 0xRRGGBB, display colours 0-15.
constexpr int kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                          0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Checks every cell of the emulator against the cell array as a user sees
// it: the glyph and the background; on a glyph that is not blank also the
// foreground (bright through 90-97 with 16 colours or more, through bold
// with 8; the palette's values in direct colour) and blink. Without colours
// no colour at all, and the rendition of monochrome_rendition (reverse and
// underline show on blanks too). `context` names the case in failure messages.
void expect_same(const e2e::VtermScreen& term, const Cells& cells, ColourMode mode = ColourMode::ansi16,
                 bool utf8 = true, const std::string& context = "", bool skip_last_cell = false) {
    int mismatches = 0;
    for (int row = 0; row < cells.rows && mismatches < 5; ++row)
        for (int column = 0; column < cells.columns && mismatches < 5; ++column) {
            if (skip_last_cell && row == cells.rows - 1 && column == cells.columns - 1) continue;
            const e2e::ScreenCell c = term.cell(row, column);
            const std::uint8_t a = cells.attr(column, row);
            const std::string glyph = platform::terminal_glyph(cells.ch(column, row), utf8);
            const bool blank = glyph == " ";
            bool same = c.text == glyph;
            if (mode == ColourMode::none) {
                const platform::Rendition r = platform::monochrome_rendition(a);
                same = same && c.foreground == -1 && c.background == -1 && c.reverse == r.reverse &&
                       c.underline == r.underline && (blank || (c.bold == r.bold && c.blink == r.blink));
            } else if (mode == ColourMode::vga) {
                same = same && c.background_rgb == kVga[(a >> 4) & 7] && !c.reverse && !c.underline &&
                       (blank || (c.foreground_rgb == kVga[a & 15] && c.blink == bool(a & 0x80) && !c.bold));
            } else {
                same = same && c.background == ansi(a >> 4);
                if (!blank) {
                    const bool bright_colours = mode == ColourMode::ansi16;
                    const int fg = ansi(a) + (a & 8 && bright_colours ? 8 : 0);
                    same = same && c.foreground == fg && c.blink == bool(a & 0x80) &&
                           c.bold == (a & 8 && !bright_colours);
                }
            }
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << context << " cell row " << row << " column " << column << ": shows '" << c.text
                              << "' fg " << c.foreground << " bg " << c.background << " rgb " << std::hex
                              << c.foreground_rgb << "/" << c.background_rgb << std::dec << " bold " << c.bold
                              << " blink " << c.blink << " reverse " << c.reverse << " underline " << c.underline
                              << ", wanted '" << glyph << "' attribute " << int(a);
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
    // Without a character set only the frames and shades have stand-ins
    // (glyph_table.h gives the rest through the locale's set).
    EXPECT_EQ(term.row_text(2), "+-+?????");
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

namespace {

// The capabilities of a terminal type as this system's terminfo has them.
TerminalCapabilities from_terminfo(const char* term, bool utf8 = true) {
    std::string error;
    EXPECT_TRUE(platform::terminfo::load(STDOUT_FILENO, error, term)) << error;
    TerminalCapabilities caps = TerminalCapabilities::from_terminfo(utf8);
    // The terminal's own colours, whatever COLORTERM or NO_COLOR the tests run under.
    caps.colour_mode = platform::colour_mode_for(caps.colours);
    return caps;
}

std::uint8_t random_attribute(std::mt19937& random) {
    // Mostly the few colours a screen uses, sometimes any (blinking among them).
    static const std::uint8_t common[] = {0x07, 0x07, 0x0F, 0x1F, 0x3F, 0x4F, 0x5F, 0x70, 0x0E, 0x0B};
    return random() % 4 ? common[random() % std::size(common)] : static_cast<std::uint8_t>(random());
}

std::uint8_t random_glyph(std::mt19937& random) {
    if (random() % 3 == 0) return random() % 2 ? ' ' : (random() % 2 ? 0x00 : 0xFF);  // the blanks
    return static_cast<std::uint8_t>(random() % 4 ? 'a' + random() % 26 : random());
}

// A row as programs write them: text from `column`, then blanks in one
// attribute to the row's end (or to a random column).
void random_text_row(Cells& cells, int row, std::mt19937& random) {
    int column = static_cast<int>(random() % 8);
    const int text_end = column + static_cast<int>(random() % 80);
    const int blank_end = random() % 3 ? cells.columns : column + static_cast<int>(random() % 80);
    std::uint8_t attr = random_attribute(random);
    for (; column < std::min(text_end, cells.columns); ++column) {
        if (random() % 10 == 0) attr = random_attribute(random);
        cells.put(column, row, random_glyph(random), attr);
    }
    const std::uint8_t blank = random_attribute(random);
    for (; column < std::min(blank_end, cells.columns); ++column) cells.put(column, row, ' ', blank);
}

// Rows top .. bottom moved by `lines` (up when positive), the freed rows new text.
void shift_rows(Cells& cells, int top, int bottom, int lines, std::mt19937& random) {
    const std::size_t row_bytes = static_cast<std::size_t>(cells.columns) * 2;
    auto row_at = [&](int row) { return cells.bytes.begin() + static_cast<std::ptrdiff_t>(row * row_bytes); };
    if (lines > 0) {
        std::copy(row_at(top + lines), row_at(bottom + 1), row_at(top));
        for (int row = bottom + 1 - lines; row <= bottom; ++row) random_text_row(cells, row, random);
    } else {
        std::copy_backward(row_at(top), row_at(bottom + 1 + lines), row_at(bottom + 1));
        for (int row = top; row < top - lines; ++row) random_text_row(cells, row, random);
    }
}

void random_change(Cells& cells, std::mt19937& random) {
    switch (random() % 6) {
        case 0: {  // scattered cells
            const int changes = 1 + static_cast<int>(random() % 60);
            for (int i = 0; i < changes; ++i) {
                const int column = random() % 4 == 0 ? cells.columns - 1 : static_cast<int>(random() % cells.columns);
                const int row = random() % 4 == 0 ? cells.rows - 1 : static_cast<int>(random() % cells.rows);
                cells.put(column, row, random_glyph(random), random_attribute(random));
            }
            break;
        }
        case 1:  // rows of text
            for (int i = 0, n = 1 + static_cast<int>(random() % 25); i < n; ++i)
                random_text_row(cells, static_cast<int>(random() % cells.rows), random);
            break;
        case 2:
        case 3: {  // a row range scrolled, as the viewer's text area by a line or a page
            const int top = random() % 3 ? static_cast<int>(random() % 8) : 0;
            const int bottom = random() % 3 ? cells.rows - 2 : top + 1 + static_cast<int>(random() % (cells.rows - 1 - top));
            const int span = bottom - top + 1;
            const int lines = random() % 2 ? 1 : 1 + static_cast<int>(random() % (span - 1));
            shift_rows(cells, top, bottom, random() % 2 ? lines : -lines, random);
            break;
        }
        case 4: {  // a box: a rectangle of blanks, then a line of text in it
            const int left = static_cast<int>(random() % 60), top = static_cast<int>(random() % 20);
            const int right = left + static_cast<int>(random() % (cells.columns - left));
            const int bottom = top + static_cast<int>(random() % (cells.rows - top));
            const std::uint8_t attr = random_attribute(random);
            for (int row = top; row <= bottom; ++row)
                for (int column = left; column <= right; ++column) cells.put(column, row, ' ', attr);
            cells.put_text(left, top, "Scanning packet: 42%", attr);
            break;
        }
        default:  // the whole screen anew
            for (int row = 0; row < cells.rows; ++row) random_text_row(cells, row, random);
            break;
    }
}

using e2e::sends_colour;

TEST(TerminalPresenter, StaysInStepThroughChangesAndScrollsOnEachTerminalType) {
    struct Case {
        const char* term;
        bool utf8;
    };
    const Case cases[] = {
        {"xterm-256color", true},   // bce, counted scrolls, 256 colours
        {"xterm-256color", false},  // the ASCII stand-ins
        {"xterm-16color", true},
        {"xterm", true},            // 8 colours: bright through bold
        {"linux", true},            // scrolls line by line (no indn/rin)
        {"screen", true},           // no bce: erasing would not take the colours
        {"vt220", true},            // no bce, no colours: renditions, erasing plain blanks
        {"vt100", false},           // no colours, no civis: the cursor waits bottom right
        {"ansi", true},             // no scroll region, no deferred wrap
    };
    for (const Case& c : cases) {
        const TerminalCapabilities caps = from_terminfo(c.term, c.utf8);
        const std::string context = std::string(c.term) + (c.utf8 ? "" : " (ASCII)");
        SCOPED_TRACE(context);
        std::mt19937 random(11);
        Cells cells;
        TerminalPresenter p(caps, 80, 25);
        e2e::VtermScreen term(80, 25);
        term.feed("\x1b[31;42mleft over from before");
        const std::regex region_set("\x1b\\[[0-9]+;[0-9]+r");
        int scrolled = 0;
        for (int round = 0; round < 300 && !HasFailure(); ++round) {
            if (round % 97 == 96) {  // as after a child program: the screen is anything
                term.feed("\x1b[2;20r\x1b[44mgarbage\r\n\x1b[K");
                p.repaint_all();
            }
            for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i) random_change(cells, random);
            const std::string out =
                p.render(cells.bytes.data(), static_cast<int>(random() % 80), static_cast<int>(random() % 25),
                         round % 3 ? CursorShape::hidden : CursorShape::normal);
            term.feed(out);
            scrolled += std::regex_search(out, region_set);
            if (caps.colour_mode == ColourMode::none) {
                ASSERT_FALSE(sends_colour(out)) << "round " << round;
            }
            expect_same(term, cells, caps.colour_mode, c.utf8, context + " round " + std::to_string(round),
                        caps.last_cell_scrolls);
            // Erasing only where it takes the colours (the clear itself is in the default ones);
            // without colours plain blanks are what an erase leaves anyway.
            if (!caps.back_colour_erase && caps.colour_mode != ColourMode::none && !caps.clear_to_line_end.empty() &&
                round % 97 != 96 && round > 0) {
                EXPECT_EQ(out.find(caps.clear_to_line_end), std::string::npos) << "round " << round;
            }
        }
        EXPECT_TRUE(term.scrollback().empty()) << "nothing scrolled off the top";
        if (!caps.scroll_region.empty() && !caps.save_cursor.empty()) {
            EXPECT_GT(scrolled, 20) << "scroll regions were used";
        }
    }
}

TEST(TerminalPresenter, WithoutBackColourEraseDrawsTheRowsAScrollFreed) {
    // Such a terminal fills them in its default colours, which are not the cells'.
    const TerminalCapabilities caps = from_terminfo("screen");
    ASSERT_FALSE(caps.back_colour_erase);
    Cells cells;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) cells.put(column, row, ' ', 0x1F);
    for (int row = 6; row < 24; ++row) cells.put_text(0, row, "Line " + std::to_string(row), 0x1F);
    TerminalPresenter p(caps, 80, 25);
    p.render(cells.bytes.data(), 0, 0, CursorShape::hidden);
    std::mt19937 random(1);
    shift_rows(cells, 6, 23, 1, random);
    for (int column = 0; column < 80; ++column) cells.put(column, 23, ' ', 0x1F);
    const std::string out = p.render(cells.bytes.data(), 0, 0, CursorShape::hidden);
    ASSERT_EQ(out.find("\x1b[7;2"), 0u) << "scrolled: " << testing::PrintToString(out);
    EXPECT_NE(out.find(std::string(80, ' ')), std::string::npos) << testing::PrintToString(out);
}

TEST(TerminalPresenter, ScrollsTheTextAreaRatherThanSendingItAgain) {
    const TerminalCapabilities caps = from_terminfo("xterm-256color");
    TerminalCapabilities without_region = caps;
    without_region.scroll_region.clear();
    std::mt19937 random(3);
    Cells cells;
    for (int row = 0; row < 25; ++row) random_text_row(cells, row, random);
    TerminalPresenter p(caps, 80, 25);
    TerminalPresenter plain(without_region, 80, 25);
    e2e::VtermScreen term(80, 25);
    term.feed(p.render(cells.bytes.data(), 0, 0, CursorShape::hidden));
    plain.render(cells.bytes.data(), 0, 0, CursorShape::hidden);

    struct Step {
        const char* name;
        int top, bottom, lines;
        const char* sends;   // the scroll itself
    };
    const Step steps[] = {
        {"a line down", 6, 23, 1, "\x1b[7;24r\x1b[1S"},
        {"a line up", 6, 23, -1, "\x1b[1T"},   // the region is still set
        {"three lines down", 6, 23, 3, "\x1b[3S"},
        {"another region", 2, 10, -2, "\x1b[3;11r\x1b[2T"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        shift_rows(cells, step.top, step.bottom, step.lines, random);
        const std::string out = p.render(cells.bytes.data(), 0, 0, CursorShape::hidden);
        EXPECT_EQ(out.rfind(step.sends, 0), 0u) << testing::PrintToString(out);
        // The new rows and nothing else: far less than sending the moved rows again.
        const std::string redrawn = plain.render(cells.bytes.data(), 0, 0, CursorShape::hidden);
        EXPECT_LT(out.size() * 2, redrawn.size());
        term.feed(out);
        expect_same(term, cells);
    }

    // Handing the terminal back makes the whole screen the scroll region
    // again, the cursor where it was put: a line feed on the last row scrolls
    // the whole screen.
    term.feed(p.park_cursor(5, 24));
    term.feed(p.restore_sequence());
    EXPECT_EQ(term.cursor().row, 24);
    EXPECT_EQ(term.cursor().column, 5);
    const std::string top_row = term.row_text(0);
    term.feed("\n");
    ASSERT_EQ(term.scrollback().size(), 1u);
    EXPECT_EQ(term.scrollback()[0], top_row);
}

TEST(TerminalPresenter, RestoreAndSignalBytesGiveBackTheWholeScreenWherever) {
    // Even straight after a scroll (an exit in the middle of a screen), and
    // without a park first.
    const TerminalCapabilities caps = from_terminfo("xterm-256color");
    std::mt19937 random(5);
    Cells cells;
    for (int row = 0; row < 25; ++row) random_text_row(cells, row, random);
    for (bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "signal" : "restore");
        TerminalPresenter p(caps, 80, 25);
        e2e::VtermScreen term(80, 25);
        term.feed(p.render(cells.bytes.data(), 0, 0, CursorShape::hidden));
        shift_rows(cells, 6, 23, 1, random);
        term.feed(p.render(cells.bytes.data(), 0, 0, CursorShape::hidden));
        term.feed("\x1b[20;8H");
        if (signal) term.feed(p.below_screen_sequence());
        term.feed(p.restore_sequence());
        EXPECT_EQ(term.cursor().row, signal ? 24 : 19);
        EXPECT_EQ(term.cursor().column, signal ? 0 : 7);
        const std::size_t scrolled = term.scrollback().size();
        EXPECT_EQ(scrolled, signal ? 1u : 0u) << "the signal's line break scrolls the whole screen";
        term.feed("\x1b[25;1H\r\n");
        EXPECT_EQ(term.scrollback().size(), scrolled + 1) << "the whole screen scrolls";
    }
}

TEST(TerminalPresenter, ChangesColoursByTheSmallestSgr) {
    struct Case {
        const char* name;
        int colours;
        std::uint8_t from, to;
        const char* sends;
    };
    const Case cases[] = {
        {"foreground only", 256, 0x07, 0x0F, "\x1b[97m"},
        {"background only", 256, 0x07, 0x17, "\x1b[44m"},
        {"both", 256, 0x07, 0x1E, "\x1b[93;44m"},
        {"blink on", 256, 0x07, 0x87, "\x1b[5m"},
        {"blink off", 256, 0x87, 0x07, "\x1b[25m"},
        {"bold on with 8 colours", 8, 0x07, 0x0F, "\x1b[1m"},
        {"bold off with 8 colours", 8, 0x0F, 0x07, "\x1b[22m"},
        {"a reset when shorter", 8, 0x9E, 0x07, "\x1b[0;37;40m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cells cells;
        cells.put(10, 3, 'A', c.from);
        cells.put(11, 3, 'B', c.to);
        TerminalPresenter p(TerminalCapabilities::xterm_like(c.colours, true), 80, 25);
        const std::string out = p.render(cells.bytes.data(), 0, 0, CursorShape::hidden);
        const std::size_t a = out.rfind('A');
        ASSERT_NE(a, std::string::npos);
        EXPECT_EQ(testing::PrintToString(out.substr(a + 1, out.find('B', a) - a)),
                  testing::PrintToString(std::string(c.sends) + "B"));
        e2e::VtermScreen term(80, 25);
        term.feed(out);
        expect_same(term, cells, platform::colour_mode_for(c.colours));
    }
}

TEST(TerminalPresenter, FirstPaintSendsNothingForCellsTheClearLeftRight) {
    Cells cells;   // blank in attribute 7
    cells.put_text(30, 12, "Scanning packet: 0%", 0x5F);
    TerminalPresenter p(from_terminfo("xterm-256color"), 80, 25);
    const std::string out = p.render(cells.bytes.data(), 0, 0, CursorShape::hidden);
    // The region, the colours, the clear, the text: nothing for the blanks.
    EXPECT_LT(out.size(), 70u) << testing::PrintToString(out);
    e2e::VtermScreen term(80, 25);
    term.feed("\x1b[41mold text");
    term.feed(out);
    expect_same(term, cells);

    // A screen mostly blank in another colour is cleared in that one.
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) cells.put(column, row, ' ', 0x1F);
    p.repaint_all();
    const std::string again = p.render(cells.bytes.data(), 0, 0, CursorShape::hidden);
    EXPECT_LT(again.size(), 40u) << testing::PrintToString(again);
    term.feed(again);
    expect_same(term, cells);
}

}  // namespace

namespace {

TEST(TerminalPresenter, StaysInStepInDirectColourAndWithoutColours) {
    for (const ColourMode mode : {ColourMode::vga, ColourMode::none}) {
        SCOPED_TRACE(mode == ColourMode::vga ? "direct colour" : "no colours");
        TerminalCapabilities caps = xterm();
        caps.colour_mode = mode;
        std::mt19937 random(13);
        Cells cells;
        TerminalPresenter p(caps, 80, 25);
        e2e::VtermScreen term(80, 25);
        term.feed("\x1b[31;42mleft over from before");
        for (int round = 0; round < 150 && !HasFailure(); ++round) {
            for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i) random_change(cells, random);
            const std::string out = p.render(cells.bytes.data(), 0, 0, CursorShape::hidden);
            term.feed(out);
            expect_same(term, cells, mode, true, "round " + std::to_string(round));
            if (mode == ColourMode::none) {
                ASSERT_FALSE(sends_colour(out)) << testing::PrintToString(out);
            }
        }
    }
}

TEST(TerminalPresenter, DirectColourShowsTheVgaPaletteOnEveryTheme) {
    TerminalCapabilities caps = xterm();
    caps.colour_mode = ColourMode::vga;
    Cells cells;
    for (int a = 0; a < 256; ++a) cells.put(a % 64, a / 64, 'X', static_cast<std::uint8_t>(a));
    TerminalPresenter p(caps, 80, 25);
    e2e::VtermScreen term(80, 25);
    term.feed(p.render(cells.bytes.data(), 0, 0, CursorShape::hidden));
    // Brown is the VGA's own, not the dark yellow of a terminal palette; bright
    // foregrounds are colours, never bold.
    EXPECT_EQ(term.cell(0, 0x16).foreground_rgb, 0xAA5500);
    EXPECT_EQ(term.cell(0, 0x16).background_rgb, 0x0000AA);
    EXPECT_EQ(term.cell(0, 0x3E).foreground_rgb, 0xFFFF55);
    EXPECT_FALSE(term.cell(0, 0x3E).bold);
    expect_same(term, cells, ColourMode::vga);
}

TEST(TerminalPresenter, WithoutCursorHidingTheCursorWaitsBottomRight) {
    TerminalCapabilities caps = xterm();
    caps.cursor_invisible.clear();
    Cells cells;
    cells.put_text(0, 0, "Hello", 0x1F);
    TerminalPresenter p(caps, 80, 25);
    e2e::VtermScreen term(80, 25);
    term.feed(p.render(cells.bytes.data(), 5, 5, CursorShape::hidden));
    EXPECT_EQ(term.cursor().row, 24);
    EXPECT_EQ(term.cursor().column, 79);
    EXPECT_TRUE(term.scrollback().empty());

    // Shown where a line editor has it, and back out of the way after.
    term.feed(p.render(cells.bytes.data(), 12, 7, CursorShape::normal));
    EXPECT_TRUE(term.cursor().visible);
    EXPECT_EQ(term.cursor().row, 7);
    EXPECT_EQ(term.cursor().column, 12);
    cells.put_text(0, 24, "Bottom row", 0x3F);
    term.feed(p.render(cells.bytes.data(), 12, 7, CursorShape::hidden));
    EXPECT_EQ(term.cursor().row, 24);
    EXPECT_EQ(term.cursor().column, 79);
    EXPECT_EQ(p.render(cells.bytes.data(), 1, 1, CursorShape::hidden), "") << "already there";
    expect_same(term, cells);

    // With civis the cursor is hidden where it is.
    TerminalPresenter hiding(xterm(), 80, 25);
    e2e::VtermScreen other(80, 25);
    other.feed(hiding.render(cells.bytes.data(), 5, 5, CursorShape::hidden));
    EXPECT_FALSE(other.cursor().visible);
    EXPECT_NE(other.cursor().column, 79);
}

}  // namespace
