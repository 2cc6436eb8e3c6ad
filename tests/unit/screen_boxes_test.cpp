// Boxes: placement, frame and title, saving and restoring what they cover,
// the console's refusals, the window scrolls and the rule.
#include <cstring>
#include <string>
#include <vector>

#include "screen/box_frame.h"
#include "screen/boxes.h"
#include "screen/fatal_error.h"
#include "screen/screen_writer.h"
#include "support/screen_test.h"

namespace {

using screen::writer;

// The horizontal line of code page 437, kept as a char so that a std::string can be filled with
// it.
constexpr char kEdge = '\xC4';

// Copies the screen row by row, two bytes a cell, character before attribute: cell (c, r) of an
// 80-column screen starts at (r * 80 + c) * 2. Being a copy, it can be compared after the screen
// has changed.
std::vector<std::uint8_t> all_cells(const platform::HeadlessConsole& c) {
    const std::uint8_t* p = c.cells();
    return {p, p + static_cast<std::size_t>(c.columns()) * c.rows() * 2};
}

class BoxesTest : public ScreenTest {
protected:
    // The message of the fatal error that `action` ends in: the row under its
    // box's heading, inside the frame.
    template <typename Action>
    std::string fatal_message_of(Action action) {
        // Queued before the action runs, because the report waits for a key before it throws.
        console->add_key(13);
        try {
            action();
        } catch (const screen::FatalExit& e) {
            EXPECT_EQ(e.status, 255);
            // Stops one row short of the last, since the message is read from the row after the
            // heading.
            for (int row = 0; row < writer.max_row(); ++row) {
                if (chars(0, row, writer.max_column() + 1).find("An error has occured:") == std::string::npos) continue;
                const std::string line = chars(0, row + 1, writer.max_column() + 1);
                // The first and last side pieces bound the text. If there is none, both searches
                // give npos, and if there is one, both give its place; either way left equals
                // right and the search fails.
                const std::size_t left = line.find('\xB3'), right = line.rfind('\xB3');
                if (left == right) break;
                const std::string inside = line.substr(left + 1, right - left - 1);
                // Cuts the padding on the right. If the inside is all blanks, npos + 1 wraps to 0
                // and the result is empty.
                return inside.substr(0, inside.find_last_not_of(' ') + 1);
            }
            ADD_FAILURE() << "no error box on the screen";
            return {};
        }
        ADD_FAILURE() << "no fatal error";
        return {};
    }
};

struct TitleCase {
    int width;
    std::string title;
    // Edge pieces on each side of the title. Corners, tees and the two blanks take 6 columns, so
    // "Goto message:" (13) in a width of 50 leaves 31: 15 on the left, and the odd one goes to the
    // right, 16.
    int left, right;
    std::string shown;
};

TEST_F(BoxesTest, TheTitleSitsInTheMiddleOfTheTopEdge) {
    const TitleCase cases[] = {
        {60, "NETLOUPE version 2.0", 17, 17, "NETLOUPE version 2.0"},
        {50, "Search message", 15, 15, "Search message"},
        {50, "Goto message:", 15, 16, "Goto message:"},
        {20, "A title that is far too long", 0, 0, "A title that i"},  // cut to width - 6
        {10, "abcd", 0, 0, "abcd"},
        {10, "abcde", 0, 0, "abcd"},
        {13, "abcd", 1, 2, "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.title << "\" in a box " << c.width << " wide");
        reset_screen(80, 25);
        // A writable copy, so that a title shortened in place would show up in the last check of
        // the loop.
        std::vector<char> title(c.title.begin(), c.title.end());
        title.push_back('\0');
        std::int16_t column = 2, row = 1;
        screen::open_box(column, row, static_cast<std::int16_t>(c.width), 4, 0x1F, nullptr, title.data());
        const std::string expected = "\xDA" + std::string(c.left, kEdge) + "\xB4 " + c.shown + " \xC3" +
                                     std::string(c.right, kEdge) + "\xBF";
        EXPECT_EQ(chars(2, 1, c.width), expected);
        EXPECT_EQ(std::string(title.data()), c.title) << "the caller's text is left whole";
    }
}

TEST_F(BoxesTest, AnUntitledBoxIsAFrameClearedInsideInItsAttribute) {
    // With a pattern underneath, a blank inside the frame proves clearing and a non-blank outside
    // proves that nothing was touched there.
    console->fill_pattern();
    std::int16_t column = 5, row = 3;
    char title[] = "";
    screen::open_box(column, row, 8, 4, 0x4E, nullptr, title);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(chars(5, 3, 8), "\xDA" + std::string(6, kEdge) + "\xBF");
    EXPECT_EQ(chars(5, 4, 8), "\xB3      \xB3");
    EXPECT_EQ(chars(5, 5, 8), "\xB3      \xB3");
    EXPECT_EQ(chars(5, 6, 8), "\xC0" + std::string(6, kEdge) + "\xD9");
    for (int r = 3; r <= 6; ++r)
        for (int c = 5; c < 13; ++c) EXPECT_EQ(console->attr_at(c, r), 0x4E);
    EXPECT_NE(console->char_at(13, 4), ' ') << "nothing beyond the frame";
    EXPECT_NE(console->char_at(5, 7), ' ');

    int cursor_column, cursor_row;
    console->get_cursor_position(cursor_column, cursor_row);
    // The first cell inside the frame, 5 + 1 and 3 + 1. The left margin is the same column, so
    // that new lines also start inside.
    EXPECT_EQ(cursor_column, 6);
    EXPECT_EQ(cursor_row, 4);
    EXPECT_EQ(writer.left_margin, 6);
    EXPECT_EQ(writer.attribute, 0x4E);
}

TEST_F(BoxesTest, NegativePositionsCentreTheBox) {
    // open_box takes both by reference and writes the position it chose back: (80 - 32) / 2 = 24
    // and (25 - 5) / 2 = 10.
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, 32, 5, 0x1F, nullptr, "");
    EXPECT_EQ(column, 24);
    EXPECT_EQ(row, 10);
    EXPECT_EQ(console->char_at(24, 10), 0xDA);
    EXPECT_EQ(console->char_at(55, 14), 0xD9);

    // Each axis is centred on its own, so a given column stays while the row is worked out.
    column = 7;
    row = -1;
    screen::open_box(column, row, 11, 4, 0x1F, nullptr, "");
    EXPECT_EQ(column, 7);
    EXPECT_EQ(row, 10);  // (25 - 4) / 2
}

TEST_F(BoxesTest, TextPrintedInABoxLinesUpInsideTheFrame) {
    std::int16_t column = 10, row = 5;
    char title[] = "Extract";
    screen::open_box(column, row, 30, 5, 0x1F, nullptr, title);
    // The line break must return to the box's left margin, column 11, and not to column 0.
    screen::screen_printf("File name:\r\nsecond line");
    EXPECT_EQ(chars(11, 6, 10), "File name:");
    EXPECT_EQ(chars(11, 7, 11), "second line");
}

TEST_F(BoxesTest, ClosingABoxRestoresExactlyWhatItCovered) {
    console->fill_pattern();
    const auto before = all_cells(*console);

    screen::SavedRegion outer, inner;
    std::int16_t column = 3, row = 2;
    char title[] = "Outer";
    screen::open_box(column, row, 40, 12, 0x1F, &outer, title);
    const auto with_outer = all_cells(*console);
    // Centred, the inner box covers columns 25 to 54 and rows 9 to 14, so it lies partly over the
    // outer box and partly over the pattern beyond it.
    std::int16_t c2 = -1, r2 = -1;
    screen::open_box(c2, r2, 30, 6, 0x4F, &inner, "");
    ASSERT_NE(all_cells(*console), with_outer);

    // Inner before outer: each region holds the screen as it was when its box was opened, so the
    // reverse order would put part of the outer box back on the screen.
    screen::restorescreen(inner);
    EXPECT_EQ(all_cells(*console), with_outer);
    EXPECT_FALSE(inner.cells);
    // The margin goes to 0 and not back to the outer box's 4, although that box is still open.
    EXPECT_EQ(writer.left_margin, 0);
    EXPECT_EQ(writer.attribute, 0x4F) << "the attribute stays the box's";

    screen::restorescreen(outer);
    EXPECT_EQ(all_cells(*console), before);
}

TEST_F(BoxesTest, ABoxPutsBackWhatItCoveredWhenItGoesOutOfScope) {
    console->fill_pattern();
    const auto before = all_cells(*console);
    {
        // Nothing restores this region by hand; its destructor does so at the closing brace.
        screen::SavedRegion region;
        std::int16_t column = 3, row = 2;
        screen::open_box(column, row, 20, 6, 0x1F, &region, "Scoped");
        ASSERT_NE(all_cells(*console), before);
    }
    EXPECT_EQ(all_cells(*console), before);
    EXPECT_EQ(writer.left_margin, 0);

    {
        screen::SavedRegion region;
        std::int16_t column = 3, row = 2;
        screen::open_box(column, row, 20, 6, 0x1F, &region, "");
        screen::restorescreen(region);
        // Written over the old top edge of the box, where a second restore at the closing brace
        // would wipe it out.
        screen::screen_puts_at(3, 2, "drawn after");
    }
    EXPECT_EQ(chars(3, 2, 11), "drawn after") << "a region restored by hand is not put back again";
}

TEST_F(BoxesTest, ABoxLeftByTheFatalErrorStaysOnTheScreen) {
    console->fill_pattern();
    EXPECT_EQ(fatal_message_of([] {
                  // The exception unwinds this lambda and destroys the region, which in any other
                  // case would put the covered cells back and remove the box.
                  screen::SavedRegion region;
                  std::int16_t column = 2, row = 2;
                  screen::open_box(column, row, 10, 4, 0x1F, &region, "");
                  screen::fatal_error("Out of memory", 255);
              }),
              "Out of memory");
    // The report ends below the screen, which moves up one row, box and all.
    EXPECT_EQ(console->char_at(2, 2), 0xB3);
    // The bottom edge was drawn in row 2 + 4 - 1 = 5 and is found in row 4 after the screen has
    // moved up.
    EXPECT_EQ(console->char_at(2, 4), 0xC0);
    EXPECT_EQ(console->char_at(11, 4), 0xD9);
}

TEST_F(BoxesTest, RestoreLeavesTheCursorAndDrawingPositionAlone) {
    screen::SavedRegion region;
    std::int16_t column = 3, row = 2;
    screen::open_box(column, row, 10, 4, 0x1F, &region, "");
    // Moved away from the box first, so that a restore which puts the cursor back or leaves it at
    // the rectangle would be noticed in the console or in the writer's own position.
    screen::set_cursor(50, 20);
    screen::restorescreen(region);
    int c, r;
    console->get_cursor_position(c, r);
    EXPECT_EQ(c, 50);
    EXPECT_EQ(r, 20);
    EXPECT_EQ(writer.column, 50);
    EXPECT_EQ(writer.row, 20);
}

TEST_F(BoxesTest, SaveScreenKeepsTheRectangleAsTheConsoleGivesIt) {
    console->fill_pattern();
    screen::SavedRegion region;
    screen::savescreen(region, 78, 23, 2, 2);
    EXPECT_EQ(region.column, 78);
    EXPECT_EQ(region.height, 2);
    const std::uint8_t* saved = region.cells.get();
    EXPECT_EQ(saved[0], console->char_at(78, 23));
    EXPECT_EQ(saved[1], console->attr_at(78, 23));
    // Rows follow each other without a gap: the second cell of the second row is at (1 * 2 + 1) *
    // 2 = 6.
    EXPECT_EQ(saved[6], console->char_at(79, 24));
    EXPECT_EQ(saved[7], console->attr_at(79, 24));
}

TEST_F(BoxesTest, ARectangleTheConsoleRefusesEndsTheProgram) {
    screen::SavedRegion region;
    // The message counts from 1 and gives the corners: left 70 + 1, top 0 + 1, right 70 + 20,
    // bottom 0 + 5. Column 90 is beyond the 80 there are.
    EXPECT_EQ(fatal_message_of([&] { screen::savescreen(region, 70, 0, 20, 5); }),
              "gettext() unsuccessful (71 1 90 5)");
    EXPECT_FALSE(region.cells);

    // The search for the message takes the first heading from the top, so an earlier report must
    // not be left on the screen.
    reset_screen(80, 25);
    // A width of 0 puts the right side (0) before the left side (1), which is refused too.
    EXPECT_EQ(fatal_message_of([&] { screen::savescreen(region, 0, 0, 0, 3); }),
              "gettext() unsuccessful (1 1 0 3)");

    reset_screen(80, 25);
    screen::SavedRegion moved;
    screen::savescreen(moved, 10, 10, 5, 5);
    // Five rows from row 23 would reach row 27, while the last row is 24.
    moved.row = 23;  // no longer on the screen
    EXPECT_EQ(fatal_message_of([&] { screen::restorescreen(moved); }), "puttext() unsuccessful");
}

TEST_F(BoxesTest, RestoringARegionTwiceIsRefusedInsteadOfWritingFreedCells) {
    screen::SavedRegion region;
    screen::savescreen(region, 10, 10, 5, 5);
    screen::restorescreen(region);
    // The first restore gave up the saved cells, so the region is now refused in the same way as
    // one that was never filled.
    EXPECT_EQ(fatal_message_of([&] { screen::restorescreen(region); }), "puttext() unsuccessful");

    reset_screen(80, 25);
    screen::SavedRegion never_saved;
    EXPECT_EQ(fatal_message_of([&] { screen::restorescreen(never_saved); }), "puttext() unsuccessful");
}

TEST_F(BoxesTest, CentreOffsetTruncatesTowardZero) {
    EXPECT_EQ(screen::centre_offset(80, 32), 24);
    EXPECT_EQ(screen::centre_offset(30, 21), 4);
    EXPECT_EQ(screen::centre_offset(30, 22), 4);
    // (20 - 23) / 2 is -1.5 and becomes -1; rounding down would give -2.
    EXPECT_EQ(screen::centre_offset(20, 23), -1);
}

TEST_F(BoxesTest, WindowScrollsMoveOneRectangleByOneLine) {
    console->fill_pattern();
    const auto before = all_cells(*console);
    writer.attribute = 0x30;
    // Columns 10 to 29 and rows 5 to 8. Rows 5 to 7 each take the row below, and row 8 is cleared
    // in the writer's current attribute.
    screen::scroll_window_up(10, 5, 20, 4);
    for (int r = 5; r <= 7; ++r) {
        EXPECT_EQ(console->char_at(10, r), before[((r + 1) * 80 + 10) * 2]);
        EXPECT_EQ(console->char_at(29, r), before[((r + 1) * 80 + 29) * 2]);
    }
    EXPECT_EQ(chars(10, 8, 20), std::string(20, ' '));
    EXPECT_EQ(console->attr_at(10, 8), 0x30);
    EXPECT_EQ(console->char_at(9, 5), before[(5 * 80 + 9) * 2]) << "left of the rectangle untouched";
    EXPECT_EQ(console->char_at(30, 5), before[(5 * 80 + 30) * 2]) << "right of it untouched";
    EXPECT_EQ(console->char_at(10, 9), before[(9 * 80 + 10) * 2]) << "below it untouched";

    // Puts the same pattern back, so the copy taken at the start still serves for the other
    // direction.
    console->fill_pattern();
    screen::scroll_window_down(10, 5, 20, 4);
    EXPECT_EQ(chars(10, 5, 20), std::string(20, ' '));
    EXPECT_EQ(console->char_at(10, 8), before[(7 * 80 + 10) * 2]);
    EXPECT_EQ(console->char_at(10, 4), before[(4 * 80 + 10) * 2]) << "above it untouched";
    EXPECT_EQ(writer.column, 0);
    EXPECT_EQ(writer.row, 0);
}

TEST_F(BoxesTest, TheRuleFillsARowAndLeavesTheCursorOnTheNext) {
    writer.left_margin = 0;
    screen::set_cursor(0, 6);
    screen::draw_rule();
    // A full row of 80 pieces reaches the right edge, yet the cursor must end in row 7 and not
    // skip on to row 8.
    EXPECT_EQ(chars(0, 6, 80), std::string(80, kEdge));
    int c, r;
    console->get_cursor_position(c, r);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 7);
}

// Columns beyond 255 are checked as well: the right side belongs in 0 + 300 - 1 = 299, on the
// frame and on the rule.
TEST_F(BoxesTest, ABoxMaySpanAScreenWiderThanOneFormattedCall) {
    reset_screen(300, 25);
    std::int16_t column = 0, row = 0;
    screen::open_box(column, row, 300, 3, 0x1F, nullptr, "");
    EXPECT_EQ(console->char_at(299, 0), 0xBF);
    EXPECT_EQ(console->char_at(299, 1), 0xB3);
    EXPECT_EQ(console->char_at(299, 2), 0xD9);
    screen::set_cursor(0, 5);
    screen::draw_rule();
    EXPECT_EQ(console->char_at(299, 5), 0xC4);
}

}  // namespace
