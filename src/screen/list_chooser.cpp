// The scrolling list chooser: a highlight bar over rows that the caller's
// callback draws, a window that scrolls over the list, and in the wide form a
// header row, horizontal steps and an action on Delete.
#include "screen/list_chooser.h"

#include <algorithm>

#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/screen_writer.h"

namespace screen {

namespace {

constexpr std::int16_t kDeleteAction = 1;
constexpr std::int16_t kHeaderIndex = -1;

// sel is the selected item and bar its row within the window, so sel - bar is the item on the top
// row. Each move keeps bar inside 0 to rows - 1 and the top item inside 0 to count - rows, so no
// row lacks an item while the list has any.
struct ListWindow {
    int count;
    std::int16_t column, row, width;
    int rows;
    std::uint8_t normal_attr, bar_attr;
    bool wide;
    int max_shift;
    // Held by reference, so the callback must outlive the run.
    const DrawWideRow& draw_row;
    const ActOnItem* act_on_item;

    int sel = 0;
    int bar = 0;
    int shift = 0;
    // Set by moves that change more than a scroll by one row can show; draw_window clears it.
    bool redraw_all = true;

    void draw(int screen_row, int index, std::uint8_t attribute) const {
        draw_row(column, static_cast<std::int16_t>(screen_row), width, static_cast<std::int16_t>(index), attribute,
                 static_cast<std::int16_t>(shift));
    }

    // Puts the initial item on the top row if at least rows items follow it, otherwise shows the
    // end of the list. With 20 items and 5 rows, item 10 gets bar 0, while item 17 gets bar 5 - 20
    // + 17 = 2 and the window starts at item 15.
    void place(int initial) {
        if (initial < 0 || initial >= count) {
            sel = 0;
            bar = 0;
        } else {
            sel = initial;
            bar = count - sel - 1 >= rows ? 0 : rows - count + sel;
        }
    }

    // Back at a place a run left, the bar kept on its row where the window's
    // invariants allow it (the list or the window may have changed since).
    void resume(const ChooserPlace& place) {
        // The selection is clamped first because the bar's limits depend on it. With 10 items and
        // 4 rows, item 8 with bar 0 would leave blank rows below; the lower limit 8 - (10 - 4)
        // makes the bar 2.
        sel = std::clamp<int>(place.selected, 0, count - 1);
        bar = std::clamp<int>(place.bar, std::max(0, sel - (count - rows)), std::min(sel, rows - 1));
        if (wide) shift = std::clamp<int>(place.shift, 0, max_shift);
    }

    void draw_window() {
        // The header takes the row above the window, so a wide list needs row - 1 to itself.
        if (wide) draw(row - 1, kHeaderIndex, bar_attr);
        for (int i = 0; i < rows; ++i) draw(row + i, sel - bar + i, normal_attr);
        redraw_all = false;
    }

    // On the window's top row the rows are scrolled instead of redrawn; the row that this opens is
    // where the bar stands, and run_chooser draws it on its next turn.
    void up() {
        if (sel == 0) return;
        --sel;
        if (bar > 0)
            --bar;
        else
            scroll_window_down(column, row, width, static_cast<std::int16_t>(rows));
    }

    void down() {
        if (sel >= count - 1) return;
        ++sel;
        if (bar < rows - 1)
            ++bar;
        else
            scroll_window_up(column, row, width, static_cast<std::int16_t>(rows));
    }

    // The bar stays on its row unless that would put the top item before item 0. With 5 rows, item
    // 7 and bar 3, the selection becomes 2 and so does the bar.
    void page_up() {
        sel -= rows;
        if (sel < 0) {
            sel = 0;
            bar = 0;
        } else if (sel < bar) {
            bar = sel;
        }
        redraw_all = true;
    }

    void page_down() {
        sel += rows;
        if (sel > count - 1) {
            sel = count - 1;
            bar = rows - 1;
        } else if (sel - bar > count - rows) {
            // With 20 items, 5 rows, item 12 and bar 1, the selection becomes 17; a top item of 16
            // is past the limit of 15, so the bar moves to 2.
            bar = sel - (count - rows);  // the last item on the window's last row
        }
        redraw_all = true;
    }

    // The wheel moves the bar as Up and Down do; a left click on a row of the
    // window moves the bar there. True for a click on the bar's row, which
    // chooses it.
    bool take_mouse(const MouseEvent& event) {
        switch (event.action) {
            case MouseEvent::Action::wheel_up: up(); return false;
            case MouseEvent::Action::wheel_down: down(); return false;
            default: break;
        }
        if (!is_left_click(event) || event.column < column || event.column >= column + width ||
            event.row < row || event.row >= row + rows)
            return false;
        const int clicked = event.row - row;
        if (clicked == bar) return true;
        // Both move by the same amount, so the top item stays and no full redraw is needed.
        sel += clicked - bar;
        bar = clicked;
        return false;
    }

    void take(KeyCode key) {
        switch (key) {
            case key::up: up(); break;
            case key::down: down(); break;
            case key::page_up: page_up(); break;
            case key::page_down: page_down(); break;
            case key::home:
                sel = 0;
                bar = 0;
                redraw_all = true;
                break;
            case key::end:
                sel = count - 1;
                bar = rows - 1;
                redraw_all = true;
                break;
            case key::left:
                if (wide && shift > 0) {
                    --shift;
                    redraw_all = true;
                }
                break;
            case key::right:
                if (wide && shift < max_shift) {
                    ++shift;
                    redraw_all = true;
                }
                break;
            case key::del:
                // wide is tested first because the narrow form passes a null act_on_item; the
                // second test skips an empty function. Neither count nor redraw_all changes here,
                // so only the selected row is drawn again afterwards.
                if (wide && *act_on_item) (*act_on_item)(static_cast<std::int16_t>(sel), kDeleteAction);
                break;
        }
    }
};

// Runs the list until a key or click ends it: the item's index for a choice, -1 for Esc,
// kChooserHandedBack for a key the caller takes.
std::int16_t run_chooser(ListWindow& list, std::int16_t initial, int initial_shift, ChooserHandBack* hand_back) {
    const std::uint8_t entry_attribute = writer.attribute;
    writer.attribute = list.normal_attr;

    // An initial shift out of range counts as 0, whereas resume clamps to the nearest limit.
    if (list.wide) list.shift = initial_shift < 0 || initial_shift > list.max_shift ? 0 : initial_shift;
    // A short list shrinks the window, so the rows below it are neither drawn nor clickable.
    if (list.count < list.rows) list.rows = list.count;
    // At least one row keeps the limits of resume's clamp in order.
    if (list.count > 0 && list.rows < 1) list.rows = 1;
    list.place(initial);
    // Overrides what place chose. An empty list is left out because its upper limit, count - 1,
    // would lie below 0.
    if (hand_back && hand_back->resume && list.count > 0) list.resume(*hand_back->resume);

    // A caller that takes key::resize lays out its screen again at a new size;
    // for the others (a list in a dialog box) the screen keeps its size.
    const bool resize_events = hand_back && hand_back->caller_takes && hand_back->caller_takes(key::resize);
    std::int16_t result = -1;
    for (;;) {
        if (list.redraw_all) list.draw_window();
        // An empty list has no row to highlight and nothing to choose.
        const bool has_items = list.count > 0;
        if (has_items) list.draw(list.row + list.bar, list.sel, list.bar_attr);
        const platform::WakeSource wake = hand_back && hand_back->wake_source ? hand_back->wake_source()
                                                                              : platform::WakeSource{};
        const InputEvent input =
            read_input(with_mouse | (resize_events ? with_resize : keys_only), wake.empty() ? nullptr : &wake);
        const KeyCode key = input.key;
        // The bar comes off before the input is acted on, so that a scroll or move leaves no
        // highlighted row behind. The row also stays plain when the run ends.
        if (has_items) list.draw(list.row + list.bar, list.sel, list.normal_attr);
        if (input.mouse) {
            if (has_items && list.take_mouse(*input.mouse)) {
                result = static_cast<std::int16_t>(list.sel);
                break;
            }
            continue;
        }
        // Esc and Enter are tested before caller_takes, so a caller cannot claim them.
        if (key == key::esc) break;
        if (key == key::enter) {
            if (!has_items) continue;
            result = static_cast<std::int16_t>(list.sel);
            break;
        }
        // Asked before the list's own keys, so a key claimed here does not move the bar. This
        // works on an empty list too.
        if (hand_back && hand_back->caller_takes && hand_back->caller_takes(key)) {
            hand_back->key = key;
            result = kChooserHandedBack;
            break;
        }
        if (has_items) list.take(key);
    }
    // Filled in however the run ended, Esc included; key is set only for a handed-back one.
    if (hand_back)
        hand_back->place = {static_cast<std::int16_t>(list.sel), static_cast<std::int16_t>(list.bar),
                            static_cast<std::int16_t>(list.shift)};

    writer.attribute = entry_attribute;
    return result;
}

}  // namespace

std::int16_t choose_from_list(std::int16_t count, std::int16_t column, std::int16_t row, std::int16_t width,
                              std::int16_t rows, std::uint8_t normal_attr, std::uint8_t bar_attr,
                              std::int16_t initial, const DrawRow& draw_row, ChooserHandBack* hand_back) {
    // Drops the shift that the narrow callback does not take. It needs a name of its own because
    // ListWindow keeps only a reference to it.
    const DrawWideRow draw = [&draw_row](std::int16_t c, std::int16_t r, std::int16_t w, std::int16_t index,
                                         std::uint8_t attribute, std::int16_t) { draw_row(c, r, w, index, attribute); };
    ListWindow list{count, column, row, width, rows, normal_attr, bar_attr, false, 0, draw, nullptr};
    return run_chooser(list, initial, 0, hand_back);
}

std::int16_t choose_from_wide_list(std::int16_t count, std::int16_t column, std::int16_t row,
                                   std::int16_t width, std::int16_t rows, std::uint8_t normal_attr,
                                   std::uint8_t bar_attr, std::int16_t initial, std::int16_t initial_shift,
                                   std::int16_t max_shift, const DrawWideRow& draw_row,
                                   const ActOnItem& act_on_item, ChooserHandBack* hand_back) {
    ListWindow list{count, column, row, width, rows, normal_attr, bar_attr, true, max_shift, draw_row, &act_on_item};
    return run_chooser(list, initial, initial_shift, hand_back);
}

}  // namespace screen
