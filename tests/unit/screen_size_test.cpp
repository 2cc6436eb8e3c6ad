// A new terminal size taken up: only where a screen asks for it, with the
// cells it shares with the old one kept, and the wait below 80 x 24.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "screen/screen_size.h"
#include "screen/screen_writer.h"
#include "support/screen_test.h"

namespace {

namespace key = screen::key;

// Lets a test look at the screen whenever a key byte is read.
class LookingConsole : public platform::HeadlessConsole {
public:
    using HeadlessConsole::HeadlessConsole;
    std::function<void()> on_read;
    platform::InputEvent read_event() override {
        // The callback runs before the event is taken, so it sees the screen as it stands while
        // the program waits for input. An unset on_read is skipped.
        if (on_read) on_read();
        return HeadlessConsole::read_event();
    }
};

class ScreenSize : public ScreenTest {
protected:
    // The console passes into use_console's hands; keyboard keeps a plain pointer to it, for
    // setting on_read.
    void SetUp() override { keyboard = use_console(std::make_unique<LookingConsole>(80, 25)); }

    // Row r shows "rNN " and a letter for the row.
    void draw_picture() {
        // Four characters and 70 letters fill columns 0 to 73, so no row reaches the wrap at the
        // right edge and columns 74 to 79 stay blank.
        for (int r = 0; r < console->rows(); ++r)
            screen::screen_printf_at(0, static_cast<std::int16_t>(r), "r%02d %s", r,
                                     std::string(70, static_cast<char>('a' + r % 26)).c_str());
    }
    int columns() const { return screen::writer.max_column() + 1; }
    int rows() const { return screen::writer.max_row() + 1; }

    LookingConsole* keyboard = nullptr;
};

TEST_F(ScreenSize, ABoxReadingKeysKeepsTheSizeAScreenTakesItUp) {
    draw_picture();
    // The resize is queued ahead of both keys, so read_key has to pass it to reach x and must
    // leave it pending for the later call.
    console->add_resize(100, 30);
    console->add_keys({'x', 'y'});
    EXPECT_EQ(screen::read_key(), 'x') << "read_key steps over the resize";
    EXPECT_EQ(columns(), 80);
    EXPECT_EQ(console->columns(), 80) << "the cells keep their size while the box waits";
    EXPECT_TRUE(console->resize_pending());

    EXPECT_EQ(screen::read_key_or_resize(), key::resize) << "the pending resize comes before the next key";
    EXPECT_FALSE(screen::take_new_size());
    EXPECT_EQ(columns(), 100);
    EXPECT_EQ(rows(), 30);
    // Two bytes a cell: 100 columns make 200.
    EXPECT_EQ(screen::writer.row_bytes(), 200);
    EXPECT_FALSE(console->resize_pending());
    EXPECT_EQ(screen::read_key_or_resize(), 'y') << "nothing typed is lost";

    // The old cells where both sizes have them, blanks around them.
    EXPECT_EQ(console->line(3).substr(0, 8), "r03 dddd");
    // Column 74 is the first after the letters: 6 blanks of the old row and 20 new columns make
    // 26.
    EXPECT_EQ(console->line(3).substr(74), std::string(26, ' '));
    // The old rows were 0 to 24, so row 25 is the first new one.
    EXPECT_EQ(console->line(25), std::string(100, ' '));
    EXPECT_EQ(console->attr_at(90, 27), 0x07);
    screen::screen_printf_at(95, 29, "end");   // the writer reaches the new corner
    EXPECT_EQ(console->line(29).substr(95), "end  ");

    // Smaller again: cut.
    console->add_resize(80, 24);
    ASSERT_EQ(screen::read_key_or_resize(), key::resize);
    screen::take_new_size();
    EXPECT_EQ(rows(), 24);
    // Row 23 is the last that 24 rows leave, and its letter is a + 23 = x.
    EXPECT_EQ(console->line(23).substr(0, 8), "r23 xxxx");
}

TEST_F(ScreenSize, BelowTheSmallestSizeOneLineWaitsAndOnlyEscIsKept) {
    draw_picture();
    const std::vector<std::string> before = console->picture();
    struct Case {
        const char* name;
        std::vector<int> keys_while_small;
        bool esc;
    };
    const Case cases[] = {
        {"other keys are dropped", {'a', key::down, key::enter}, false},
        {"an Esc is kept for the screen underneath", {'a', key::esc, 'b'}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console->add_resize(60, 20);
        for (int k : c.keys_while_small) console->add_key(k);
        console->add_resize(79, 30);   // one column short: still waiting
        console->add_key('c');
        // The size returns to the starting 80 x 25, so the picture can be compared with the one
        // taken before the loop and the next case begins from the same screen.
        console->add_resize(80, 25);
        console->add_key('z');
        std::vector<std::string> small_screens;
        keyboard->on_read = [&] {
            if (console->columns() < 80) small_screens.push_back(console->text());
        };
        ASSERT_EQ(screen::read_key_or_resize(), key::resize);
        EXPECT_EQ(screen::take_new_size(), c.esc);
        // The callback refers to small_screens, which ends with this pass of the loop, so it must
        // be gone before the next read that outlives it.
        keyboard->on_read = nullptr;
        EXPECT_EQ(screen::read_key(), 'z') << "the key after the wait is the caller's";
        EXPECT_EQ(console->picture(), before) << "the screen as it was";

        ASSERT_FALSE(small_screens.empty());
        // The 44 characters are centred in 60 columns from column (60 - 44) / 2 = 8, on row 9 of
        // 20. text() ends each row with a newline: 9 before the line, its own and 10 more after
        // it.
        const std::string expected_small =
            std::string(9, '\n') + std::string(8, ' ') + screen::too_small_text(60, 20) + std::string(11, '\n');
        EXPECT_EQ(small_screens.front(), expected_small);
        EXPECT_NE(small_screens.back().find("Terminal too small (79 x 30): 80 x 24 needed"), std::string::npos)
            << small_screens.back();
    }
}

TEST_F(ScreenSize, TheTooSmallLineIsCutOnANarrowScreen) {
    console->add_resize(30, 5);
    console->add_key('q');
    console->add_resize(80, 24);
    std::string shown;
    keyboard->on_read = [&] {
        // Storing only at 30 columns keeps a read at the final size from overwriting the line. Row
        // 2 is the middle one of 5.
        if (console->columns() == 30) shown = console->line(2);
    };
    ASSERT_EQ(screen::read_key_or_resize(), key::resize);
    EXPECT_FALSE(screen::take_new_size());
    // Exactly 30 characters fit, so the cut falls after the 8 of "80 x 24 needed".
    EXPECT_EQ(shown, "Terminal too small (30 x 5): 8");
}

}  // namespace
