// The scrolling list chooser: placement of the window, the keys, what is
// drawn when, and the window invariants under random key scripts.
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "screen/list_chooser.h"
#include "screen/screen_writer.h"
#include "support/screen_test.h"

namespace {

using namespace screen::key;

// The two attributes must differ, because the tests recognise a bar drawing by its attribute
// alone.
constexpr std::uint8_t kNormal = 0x1F, kBar = 0x70;
constexpr int kColumn = 5, kRow = 3, kWidth = 12;

// One call of the chooser's draw callback. The row is a screen row, the index is -1 for the header
// of the wide form, and the basic form has no shift, so its calls are stored with 0.
struct DrawCall {
    int row, index;
    std::uint8_t attribute;
    int shift;
};

class ListChooserTest : public ScreenTest {
protected:
    // The text carries the index, the shift and the mark, so a row that was not redrawn after a
    // change gives itself away on the screen: item 1 at shift 0 reads "item 1/0", and "*item 1/0"
    // once marked.
    std::string item_text(int index, int shift) const {
        char text[32];
        std::snprintf(text, sizeof text, "%sitem %d/%d", marked.count(index) != 0 ? "*" : "", index, shift);
        return text;
    }

    // Draws as the program's callbacks do: the attribute made current, the
    // item's text over the whole width.
    void draw(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t index, std::uint8_t attribute,
              std::int16_t shift) {
        // Recorded before the range check, so a call for an item outside the list paints nothing
        // but still shows up in the tests' counts.
        calls.push_back({row, index, attribute, shift});
        if (index < -1 || index >= count) return;
        screen::writer.attribute = attribute;
        const std::string text = index == -1 ? "header/" + std::to_string(shift) : item_text(index, shift);
        screen::screen_printf_at(column, row, "%-*s", width, text.c_str());
        // Called after the item is on the screen, so the hook can inspect the whole window. The
        // header also uses the bar's attribute and is kept out by its index.
        if (on_bar_drawn && attribute == kBar && index >= 0) on_bar_drawn(row - kRow, index);
    }

    // Runs the basic form to its end and returns its result. The script must end the run with its
    // last key. Draw calls pile up over several runs, so a test that looks at one run clears them
    // first.
    std::int16_t run(int n, int rows, int initial, std::vector<int> keys) {
        // Set before the chooser starts, because draw() uses it to tell items from indexes outside
        // the list.
        count = n;
        for (int k : keys) console->add_key(k);
        const std::int16_t result = screen::choose_from_list(
            static_cast<std::int16_t>(n), kColumn, kRow, kWidth, static_cast<std::int16_t>(rows), kNormal, kBar,
            static_cast<std::int16_t>(initial),
            [this](std::int16_t c, std::int16_t r, std::int16_t w, std::int16_t i, std::uint8_t a) { draw(c, r, w, i, a, 0); });
        EXPECT_EQ(console->keys_left(), 0u);
        return result;
    }

    std::int16_t run_wide(int n, int rows, int initial, int initial_shift, int max_shift, std::vector<int> keys) {
        count = n;
        for (int k : keys) console->add_key(k);
        const std::int16_t result = screen::choose_from_wide_list(
            static_cast<std::int16_t>(n), kColumn, kRow, kWidth, static_cast<std::int16_t>(rows), kNormal, kBar,
            static_cast<std::int16_t>(initial), static_cast<std::int16_t>(initial_shift),
            static_cast<std::int16_t>(max_shift),
            [this](std::int16_t c, std::int16_t r, std::int16_t w, std::int16_t i, std::uint8_t a, std::int16_t s) {
                draw(c, r, w, i, a, s);
            },
            [this](std::int16_t index, std::int16_t action) {
                actions.push_back({index, action});
                // Remembers how many draws came before the action, which makes this the position
                // in the call list of the first draw after it.
                calls_at_action = calls.size();
                // Toggles the mark: erase returns 0 when the item was not marked, and then it is
                // inserted. This changes the item's text, so the redraw after the action can be
                // seen.
                if (!marked.erase(index)) marked.insert(index);
            });
        EXPECT_EQ(console->keys_left(), 0u);
        return result;
    }

    // The bar drawings, as (window row, item) pairs.
    std::vector<std::pair<int, int>> bars() const {
        std::vector<std::pair<int, int>> out;
        // The header shares the bar's attribute, so the index has to be checked as well.
        // Subtracting the first row turns screen rows into window rows.
        for (const auto& c : calls)
            if (c.attribute == kBar && c.index >= 0) out.push_back({c.row - kRow, c.index});
        return out;
    }

    int count = 0;
    std::vector<DrawCall> calls;
    std::vector<std::pair<int, int>> actions;
    std::size_t calls_at_action = 0;
    std::set<int> marked;
    std::function<void(int, int)> on_bar_drawn;
};

// The expected bar is a row of the window counted from 0, and top is the item on the window's
// first row, so the initial item is top + bar whenever it is in range.
struct PlacementCase {
    int n, rows, initial;
    int bar, top;
};

TEST_F(ListChooserTest, TheWindowIsPlacedAroundTheInitialItem) {
    // The window starts at the initial item unless that would run past the end of the list. With
    // 20 items and 10 rows the last possible top is 10, so item 12 gives top 10 and bar 2, while
    // item 5 gives top 5 and bar 0. An initial item of -1 or 20 is out of range and falls back to
    // item 0.
    const PlacementCase cases[] = {
        {20, 10, 12, 2, 10}, {20, 10, 5, 0, 5}, {20, 10, 10, 0, 10}, {20, 10, 19, 9, 10},
        {20, 10, -1, 0, 0},  {20, 10, 20, 0, 0}, {5, 10, 3, 3, 0},   {5, 10, 4, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "N " << c.n << " initial " << c.initial);
        calls.clear();
        run(c.n, c.rows, c.initial, {enter});
        ASSERT_FALSE(calls.empty());
        const int shown = std::min(c.n, c.rows);
        // Relies on the rows being drawn from the top down before the bar, so the first calls are
        // the window's items in order.
        EXPECT_EQ(calls[0].index, c.top);
        EXPECT_EQ(calls[shown - 1].index, c.top + shown - 1);
        EXPECT_EQ(bars().front(), std::make_pair(c.bar, c.top + c.bar));
    }
}

struct KeyCase {
    const char* what;
    int n, rows, initial;
    std::vector<int> keys;
    int sel, bar;
};

TEST_F(ListChooserTest, KeysMoveTheSelectionAndTheBar) {
    // Paging moves the selection by the window height and keeps the bar's row where the list
    // allows it. From item 3 of 10 with 4 rows, Page Down selects 7; the window cannot start later
    // than item 6, so the bar lands on row 1. From item 5 on row 3, Page Up selects 1, and a top
    // of -2 is held at 0, which again gives row 1.
    const KeyCase cases[] = {
        {"Up on item 0", 10, 4, 0, {up}, 0, 0},
        {"Down on the last item", 10, 4, 9, {down}, 9, 3},
        {"Down inside the window", 10, 4, 0, {down, down}, 2, 2},
        {"Down past the bottom scrolls", 10, 4, 0, {down, down, down, down, down}, 5, 3},
        {"Up past the top scrolls", 10, 4, 5, {up, up}, 3, 0},
        {"Page Down keeps the last item on the last row", 10, 4, 3, {page_down}, 7, 1},
        {"Page Down from the last rows selects the last item", 10, 4, 7, {page_down}, 9, 3},
        {"Page Down in the middle", 20, 4, 2, {page_down}, 6, 0},
        {"Page Up from the fourth row", 10, 4, 2, {down, down, down, page_up}, 1, 1},
        {"Page Up below the first item", 10, 4, 2, {page_up}, 0, 0},
        {"Page Up keeps the bar's row when it can", 20, 4, 10, {down, page_up}, 7, 1},
        {"Home", 20, 4, 12, {home}, 0, 0},
        {"End", 20, 4, 3, {end}, 19, 3},
        {"End on a short list", 3, 10, 0, {end}, 2, 2},
        {"other keys change nothing", 10, 4, 5, {'x', tab, left, right, del, insert, ctrl_right}, 5, 0},
    };
    for (const auto& c : cases) {
        calls.clear();
        // Enter is added to a copy of the script, so each case ends by returning its selection
        // while the table stays constant.
        EXPECT_EQ(run(c.n, c.rows, c.initial, [&] {
                      auto keys = c.keys;
                      keys.push_back(enter);
                      return keys;
                  }()),
                  c.sel)
            << c.what;
        // Enter redraws the row in the normal attribute, so the last bar drawing still tells where
        // the bar stood at the end.
        EXPECT_EQ(bars().back(), std::make_pair(c.bar, c.sel)) << c.what;
    }
}

TEST_F(ListChooserTest, EscReturnsMinusOneWhateverIsSelected) {
    // The selection has moved from 6 to 7 by then, and Esc still does not return it.
    EXPECT_EQ(run(10, 4, 6, {down, esc}), -1);
    EXPECT_EQ(run(10, 4, 0, {esc}), -1);
}

TEST_F(ListChooserTest, AMoveByOneDrawsOnlyTwoRowsAndScrollsTheWindow) {
    run(10, 4, 0, {down, down, down, down, enter});
    // The start draws 4 rows and the bar; each key then draws the old row
    // without the bar and the new one with it.
    ASSERT_EQ(calls.size(), 4u + 1 + 4 * 2 + 1);
    // Skips the five calls of the start and goes in pairs. The last call belongs to Enter and has
    // no partner, so the condition leaves it out. The fourth Down scrolls the window with two
    // draws as well, which means the other rows are moved on the screen and not drawn again.
    for (std::size_t i = 5; i + 1 < calls.size(); i += 2) {
        EXPECT_EQ(calls[i].attribute, kNormal);
        EXPECT_EQ(calls[i + 1].attribute, kBar);
        EXPECT_EQ(calls[i + 1].index, calls[i].index + 1);
    }
    // After the scroll the window shows items 1 to 4, the freed row in the normal attribute.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(chars(kColumn, kRow + i, kWidth), [&] {
        std::string s = item_text(1 + i, 0);
        return s + std::string(kWidth - s.size(), ' ');
    }());
    EXPECT_EQ(console->attr_at(kColumn, kRow + 3), kNormal);
}

TEST_F(ListChooserTest, AShortListUsesOnlyItsRowsAndLeavesTheRestAsItWas) {
    console->fill_pattern();
    // The first row after the three items. The pattern gives it known content, so that even
    // writing blanks there could be noticed.
    const std::uint8_t below = console->char_at(kColumn, kRow + 3);
    run(3, 8, 0, {down, down, down, end, home, page_down, page_up, up, enter});
    for (const auto& c : calls) EXPECT_LT(c.row, kRow + 3);
    EXPECT_EQ(console->char_at(kColumn, kRow + 3), below);
}

TEST_F(ListChooserTest, TheAttributeBeforeTheCallIsCurrentAfterIt) {
    // A value that neither attribute of the list has. The draw callback changes the current
    // attribute at every item, so finding it again means the chooser puts it back.
    screen::writer.attribute = 0x4E;
    run(10, 4, 0, {down, enter});
    EXPECT_EQ(screen::writer.attribute, 0x4E);
    run_wide(10, 4, 0, 0, 3, {right, esc});
    EXPECT_EQ(screen::writer.attribute, 0x4E);
}

TEST_F(ListChooserTest, AnEmptyListDrawsNoRowAndOnlyEscEndsIt) {
    // With nothing to select, Enter returns nothing and the run goes on; the second Enter shows
    // that the movement keys have not changed that.
    EXPECT_EQ(run(0, 4, 0, {enter, down, end, page_down, enter, esc}), -1);
    EXPECT_TRUE(calls.empty());

    calls.clear();
    EXPECT_EQ(run_wide(0, 4, 0, 0, 3, {enter, right, del, esc}), -1);
    for (const auto& c : calls) EXPECT_EQ(c.index, -1) << "only the header row";
    EXPECT_TRUE(actions.empty());
}

TEST_F(ListChooserTest, RandomKeyScriptsKeepTheWindowOnTheList) {
    // The fixed seed gives the same scripts on every run, so a failing round can be repeated from
    // its number.
    std::mt19937 random(20240611);
    const int keys[] = {up, down, page_up, page_down, home, end, left, 'x'};
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + static_cast<int>(random() % 30);
        const int rows = 1 + static_cast<int>(random() % 12);
        const int shown = std::min(n, rows);
        // Ranges from -2 to n + 1, so starts on both sides of the list are covered as well.
        const int initial = static_cast<int>(random() % (n + 4)) - 2;
        std::vector<int> script;
        for (int i = 0, length = static_cast<int>(random() % 40); i < length; ++i) script.push_back(keys[random() % 8]);
        script.push_back(enter);

        reset_screen(80, 25);
        calls.clear();
        // Neither an item nor the -1 of Esc, so a round that never completes a bar check cannot
        // match the result by accident.
        int last_sel = -2;
        // A failed assertion leaves just this callback, not the test. The selection is stored at
        // the end, after all checks, so a failure here usually shows up again in the comparison
        // after the run.
        on_bar_drawn = [&](int bar, int sel) {
            ASSERT_GE(bar, 0);
            ASSERT_LT(bar, shown);
            ASSERT_GE(sel, 0);
            ASSERT_LT(sel, n);
            const int top = sel - bar;
            ASSERT_GE(top, 0);
            // The window may not start so late that rows stay empty: 20 items with 10 shown allow
            // a top of 10 at most.
            ASSERT_LE(top, n - shown);
            // Every row of the window shows the item it stands for.
            for (int i = 0; i < shown; ++i) {
                const std::string expected = item_text(top + i, 0);
                ASSERT_EQ(chars(kColumn, kRow + i, static_cast<int>(expected.size())), expected)
                    << "round " << round << " window row " << i;
            }
            last_sel = sel;
        };
        EXPECT_EQ(run(n, rows, initial, script), last_sel) << "round " << round;
    }
    // The hook refers to variables of the loop that no longer exist, so it must be gone before
    // anything else is drawn.
    on_bar_drawn = nullptr;
}

TEST_F(ListChooserTest, WideFormDrawsTheHeaderAndShiftsByLeftAndRight) {
    run_wide(10, 4, 0, 1, 2, {right, right, left, left, left, enter});
    std::vector<int> header_shifts;
    for (const auto& c : calls)
        if (c.index == -1) {
            EXPECT_EQ(c.row, kRow - 1);
            EXPECT_EQ(c.attribute, kBar);
            header_shifts.push_back(c.shift);
        }
    // Start at 1; Right to 2; Right at the most and Left at 0 draw nothing more.
    EXPECT_EQ(header_shifts, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_EQ(chars(kColumn, kRow, 8), "item 0/0");
}

TEST_F(ListChooserTest, WideFormStartsAtShiftZeroForAnInitialShiftOutOfRange) {
    // One below the range and one above the highest shift of 3. Both give 0 rather than the
    // nearest limit; the highest shift itself is accepted.
    for (int initial_shift : {-1, 4}) {
        SCOPED_TRACE(testing::Message() << "initial shift " << initial_shift);
        calls.clear();
        run_wide(10, 4, 0, initial_shift, 3, {enter});
        EXPECT_EQ(calls.front().index, -1);
        EXPECT_EQ(calls.front().shift, 0);
    }
    calls.clear();
    run_wide(10, 4, 0, 3, 3, {enter});
    EXPECT_EQ(calls.front().shift, 3);
}

TEST_F(ListChooserTest, WideFormDeleteActsOnTheSelectedItemAndRedrawsOnlyItsRow) {
    run_wide(10, 4, 0, 0, 3, {down, del, enter});
    EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{{1, 1}}));
    // Right after the action: the selected row with the bar, showing the new
    // state; then only Enter's redraw of that row without the bar.
    ASSERT_EQ(calls.size(), calls_at_action + 2);
    EXPECT_EQ(calls[calls_at_action].index, 1);
    EXPECT_EQ(calls[calls_at_action].row, kRow + 1);
    EXPECT_EQ(calls[calls_at_action].attribute, kBar);
    EXPECT_EQ(chars(kColumn, kRow + 1, 9), "*item 1/0");
    EXPECT_EQ(chars(kColumn, kRow, 8), "item 0/0");
}

TEST_F(ListChooserTest, BasicFormIgnoresLeftRightAndDelete) {
    // The ignored keys still redraw the selected row without and then with the bar, so the call
    // count grows although nothing moves.
    run(10, 4, 2, {left, right, del, enter});
    // 4 rows and the bar at the start, two draws of the same row per key, one for Enter.
    ASSERT_EQ(calls.size(), 5u + 3 * 2 + 1);
    for (std::size_t i = 5; i < calls.size(); ++i) EXPECT_EQ(calls[i].index, 2);
}

}  // namespace

// A caller's key ends the run with where it stood; entering again at that
// place keeps the bar on its row where the window allows it.
TEST_F(ListChooserTest, CallersKeysHandBackThePlaceAndARunResumesThere) {
    count = 20;
    const screen::DrawWideRow draw_row = [this](std::int16_t c, std::int16_t r, std::int16_t w, std::int16_t i,
                                            std::uint8_t a, std::int16_t s) { this->draw(c, r, w, i, a, s); };
    const screen::ActOnItem act = [](std::int16_t, std::int16_t) {};
    screen::ChooserHandBack hand_back;
    hand_back.caller_takes = [](screen::KeyCode key) { return key == 'o'; };
    // Item 12 of 20 starts with top 10 and bar 2. Two Downs make that item 14 and bar 4, Right
    // makes the shift 1, and the o is what the caller claims.
    console->add_keys({down, down, right, 'o'});
    EXPECT_EQ(screen::choose_from_wide_list(20, kColumn, kRow, kWidth, 10, kNormal, kBar, 12, 0, 4, draw_row, act,
                                            &hand_back),
              screen::kChooserHandedBack);
    EXPECT_EQ(hand_back.key, 'o');
    EXPECT_EQ(hand_back.place.selected, 14);
    EXPECT_EQ(hand_back.place.bar, 4);
    EXPECT_EQ(hand_back.place.shift, 1);

    struct Case {
        const char* what;
        screen::ChooserPlace resume;
        int bar, shift;   // where the first bar is drawn, the shift it is drawn with
    };
    // The values of a place are selected item, bar and shift. Item 18 with bar 2 would need a top
    // of 16, but 10 is the latest, so the bar moves to row 8. A shift of 9 becomes the last step,
    // 4, unlike an initial shift out of range, which becomes 0.
    const Case cases[] = {
        {"the place as left", {14, 4, 1}, 4, 1},
        {"the bar no lower than the item", {3, 7, 0}, 3, 0},
        {"the window not past the last item", {18, 2, 0}, 8, 0},
        {"an item past the end: the last", {25, 0, 0}, 9, 0},
        {"a shift past the last step: the last", {5, 5, 9}, 5, 4},
    };
    for (const Case& c : cases) {
        calls.clear();
        hand_back.resume = c.resume;
        console->add_keys({enter});
        // The initial item and shift are both 0 here, so a bar at any other place comes from the
        // resume place. Enter is not a key the caller takes and ends the run in the normal way.
        const int chosen = screen::choose_from_wide_list(20, kColumn, kRow, kWidth, 10, kNormal, kBar, 0, 0, 4,
                                                         draw_row, act, &hand_back);
        const int selected = std::clamp<int>(c.resume.selected, 0, 19);
        EXPECT_EQ(chosen, selected) << c.what;
        ASSERT_FALSE(bars().empty()) << c.what;
        EXPECT_EQ(bars().front(), std::make_pair(c.bar, selected)) << c.what;
        EXPECT_EQ(calls.front().shift, c.shift) << c.what;
    }
}

namespace {

using platform::MouseEvent;

MouseEvent mouse_at(MouseEvent::Action action, MouseEvent::Button button, int column, int row) {
    MouseEvent e;
    e.action = action;
    e.button = button;
    e.column = column;
    e.row = row;
    return e;
}

// A press alone: a run that a click ends leaves its release unread.
void press_at(platform::HeadlessConsole& console, int column, int row) {
    console.add_mouse(mouse_at(MouseEvent::Action::press, MouseEvent::Button::left, column, row));
}

struct MouseCase {
    const char* what;
    int n, rows, initial;
    // Queues the mouse events. It is called before run() adds the keys, so the chooser meets the
    // mouse first.
    std::function<void(platform::HeadlessConsole&)> mouse;
    std::vector<int> keys;   // after the mouse events
    int result, bar;         // the run's result; the bar's row when it ended
};

TEST_F(ListChooserTest, TheWheelMovesTheBarAndAClickPicksARow) {
    using Action = MouseEvent::Action;
    using Button = MouseEvent::Button;
    const int inside = kColumn + 3;
    // The wheel works wherever the pointer is, as the events at 0, 0 and 70, 20 show, while a
    // click counts inside the window alone. A click on another row moves the bar there; a click on
    // the row that has the bar chooses its item and ends the run.
    const MouseCase cases[] = {
        {"wheel down", 10, 4, 0, [](auto& c) { c.add_wheel(0, 0, false, 2); }, {enter}, 2, 2},
        {"wheel down past the bottom scrolls", 10, 4, 0, [](auto& c) { c.add_wheel(0, 0, false, 5); }, {enter}, 5, 3},
        {"wheel up on the first item", 10, 4, 0, [](auto& c) { c.add_wheel(0, 0, true); }, {enter}, 0, 0},
        {"wheel up past the top scrolls", 10, 4, 5, [](auto& c) { c.add_wheel(70, 20, true, 2); }, {enter}, 3, 0},
        {"a click moves the bar", 10, 4, 0, [&](auto& c) { c.add_click(inside, kRow + 2); }, {enter}, 2, 2},
        {"a click on the bar's row chooses", 10, 4, 5, [&](auto& c) { press_at(c, inside, kRow); }, {}, 5, 0},
        {"a second click chooses", 10, 4, 0,
         [&](auto& c) {
             c.add_click(inside, kRow + 3);
             // The last column that belongs to the list. A press without its release, since this
             // one ends the run and run() expects nothing to be left.
             press_at(c, kColumn + kWidth - 1, kRow + 3);
         },
         {}, 3, 3},
        {"a click after the wheel scrolled", 10, 4, 0,
         [&](auto& c) {
             // Six steps down select item 6 with the bar on row 3, so the window starts at item 3,
             // and a click on its first row picks that item and not item 0.
             c.add_wheel(0, 0, false, 6);
             c.add_click(kColumn, kRow);
         },
         {enter}, 3, 0},
        {"clicks on the frame and outside", 10, 4, 0,
         [&](auto& c) {
             // The list covers columns 5 to 16 and rows 3 to 6. These four clicks miss it by one
             // cell on the left, right, top and bottom.
             c.add_click(kColumn - 1, kRow + 1);
             c.add_click(kColumn + kWidth, kRow + 1);
             c.add_click(inside, kRow - 1);
             c.add_click(inside, kRow + 4);
         },
         {enter}, 0, 0},
        {"a click past a short list", 3, 10, 0, [&](auto& c) { c.add_click(inside, kRow + 5); }, {enter}, 0, 0},
        {"other buttons, drags and releases", 10, 4, 0,
         [&](auto& c) {
             c.add_mouse(mouse_at(Action::press, Button::right, inside, kRow + 1));
             c.add_mouse(mouse_at(Action::press, Button::middle, inside, kRow + 1));
             c.add_mouse(mouse_at(Action::move, Button::left, inside, kRow + 2));
             c.add_mouse(mouse_at(Action::release, Button::left, inside, kRow + 2));
         },
         {enter}, 0, 0},
    };
    for (const auto& c : cases) {
        calls.clear();
        c.mouse(*console);
        EXPECT_EQ(run(c.n, c.rows, c.initial, c.keys), c.result) << c.what;
        ASSERT_FALSE(bars().empty()) << c.what;
        EXPECT_EQ(bars().back().first, c.bar) << c.what;
    }
}

TEST_F(ListChooserTest, AnEmptyListTakesNoClick) {
    // The click falls on what would be the first item's row. The Enter behind it shows that
    // neither event has selected anything.
    console->add_click(kColumn, kRow);
    console->add_wheel(kColumn, kRow, false);
    EXPECT_EQ(run(0, 4, 0, {enter, esc}), -1);
}

// The header row is no item; a caller's hand-back sees keys only.
TEST_F(ListChooserTest, WideFormHeaderTakesNoClickAndTheCallerSeesNoMouse) {
    count = 5;
    const screen::DrawWideRow draw_row = [this](std::int16_t c, std::int16_t r, std::int16_t w, std::int16_t i,
                                            std::uint8_t a, std::int16_t s) { this->draw(c, r, w, i, a, s); };
    const screen::ActOnItem act = [](std::int16_t, std::int16_t) {};
    std::vector<screen::KeyCode> offered;
    screen::ChooserHandBack hand_back;
    hand_back.caller_takes = [&offered](screen::KeyCode key) {
        offered.push_back(key);
        return key == 'o';
    };
    // The click on the header does nothing, but the wheel over it moves the bar to item 1. The
    // next click moves it to item 2, and the last one, now on the bar's row, chooses it.
    console->add_click(kColumn + 1, kRow - 1);
    console->add_wheel(kColumn + 1, kRow - 1, false);
    console->add_click(kColumn + 1, kRow + 2);
    console->add_click(kColumn + 1, kRow + 2);
    EXPECT_EQ(screen::choose_from_wide_list(5, kColumn, kRow, kWidth, 4, kNormal, kBar, 0, 0, 2, draw_row, act,
                                            &hand_back),
              2);
    for (screen::KeyCode key : offered) EXPECT_NE(key, screen::key::mouse);
    // The last release is left, for whatever reads next.
    EXPECT_EQ(console->keys_left(), 1u);
    // Peeking leaves the event in the queue. The check that follows covers both the event and its
    // mouse part before they are used.
    const std::optional<platform::InputEvent> left = console->peek_event();
    ASSERT_TRUE(left && left->mouse);
    EXPECT_EQ(left->mouse->action, platform::MouseEvent::Action::release);
}

}  // namespace
